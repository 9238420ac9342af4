# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: qlconfig_info
short_description: Read the settings of a Quenlor host
description:
  - Returns the settings in the C(qlconfig) file of a Quenlor host
    directory, as C(quenlor-config --show) shows them, and whether the file
    is sound, with every problem C(quenlor-config --check) finds.
  - A directory without C(qlconfig) gives the built-in defaults of a new
    configuration, with I(exists) false.
  - It also tells what a save cut short left (I(interrupted_saves),
    I(temporaries)) and whether the backup is missing, so that after an
    interrupted play it says what each host really holds. Every run of the
    program here is a dry run, so it changes nothing.
version_added: "1.0.0"
author:
  - quenlor-config maintainers (!UNKNOWN)
extends_documentation_fragment:
  - quenlor.config.quenlor
options:
  path:
    description: The host directory, which holds C(qlconfig).
    type: path
    required: true
  reveal:
    description:
      - Return the password as it is instead of C(********). To learn only
        whether it is the one it should be, give I(password) instead, which
        puts no password in the result.
    type: bool
    default: false
  password:
    description:
      - The password the host should have. Never logged; the result says
        only whether it matches, in I(password_matches).
      - Compared as the program stores it, in upper case, so C(sesame)
        matches a stored C(SESAME).
    type: str
  backup_differences:
    description:
      - Also return how C(qlconfig) differs from C(qlconfig.bak), the file
        the last save replaced, as C(quenlor-config --diff --json) gives
        it, in I(backup_differences).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: It changes nothing, so it runs in check mode as always.
  diff_mode:
    support: none
    description: It changes nothing, so there is no diff to show.
  platform:
    support: full
    description: Runs on POSIX hosts, where C(quenlor-config) runs.
    platforms: posix
seealso:
  - module: quenlor.config.qlconfig
"""

EXAMPLES = r"""
- name: Read the settings
  quenlor.config.qlconfig_info:
    path: /srv/quenlor
  register: quenlor

- name: The port and rate
  ansible.builtin.debug:
    msg: "{{ quenlor.settings.port }} at {{ quenlor.settings.rate }}"

- name: Stop on an unsound file
  ansible.builtin.assert:
    that: quenlor.sound
    fail_msg: "{{ quenlor.problems | join('; ') }}"

- name: Whether the password is the vault's, without reading it back
  quenlor.config.qlconfig_info:
    path: /srv/quenlor
    password: "{{ vault_quenlor_password }}"
  register: quenlor_password

- name: Name the hosts whose password drifted
  ansible.builtin.debug:
    msg: "The password of {{ inventory_hostname }} is not the vault's"
  when: not quenlor_password.password_matches

- name: What the last save changed on each host
  quenlor.config.qlconfig_info:
    path: /srv/quenlor
    backup_differences: true
  register: quenlor_last

- name: Show it
  ansible.builtin.debug:
    var: quenlor_last.backup_differences
"""

RETURN = r"""
settings:
  description:
    - Every setting by name, as C(quenlor-config --show --json) shows it;
      the password as C(********) unless I(reveal).
    - For an unsound file, what the editor reads from it.
  returned: always
  type: dict
  sample: {"port": "COM1:", "rate": "9600", "password": "********", "true-ring": "No"}
exists:
  description: Whether the directory holds a C(qlconfig).
  returned: always
  type: bool
sound:
  description: Whether C(quenlor-config --check) finds no problem.
  returned: always
  type: bool
problems:
  description:
    - Each problem C(quenlor-config --check) lists, as it words it, the
      file and line first; empty for a sound file.
  returned: always
  type: list
  elements: str
  sample: ['qlconfig:3: "Lock Port" is written back as "Lock Port " by the editor and --set']
interrupted_saves:
  description:
    - The program's line for each save that a kill (a power cut, an
      interrupted play) cut short, as it words them, naming the temporary
      file it left and what that file is (the file the save replaced, or a
      new file that replaced nothing). Empty when there is none.
    - The module changes nothing; the next M(quenlor.config.qlconfig) task,
      or any run of C(quenlor-config) without C(--dry-run), finishes them.
  returned: always
  type: list
  elements: str
temporaries:
  description: The temporary files of those saves, left in the directory.
  returned: always
  type: list
  elements: str
  sample: ["/srv/quenlor/qlconfig.old-Ab12Cd"]
backup_missing:
  description:
    - Whether C(qlconfig) exists but no C(qlconfig.bak) beside it (or
      beside its link's target) keeps the previous version; a new host, or
      one whose previous file a cut short save has not yet kept.
  returned: always
  type: bool
password_matches:
  description:
    - Whether the stored password is I(password), as the program would
      store it; false when there is no C(qlconfig).
    - Null when the program cannot tell, as it refuses the comparison (a
      C(quenlor-config --set-from - --dry-run)) for an unsound file, or for
      a host directory it may not write, where a real run would fail.
  returned: when I(password) is given
  type: bool
  sample: true
backup_differences:
  description:
    - Each setting in which C(qlconfig) reads differently from
      C(qlconfig.bak), by name, as C(quenlor-config --diff --json) gives
      it, C(old) from the backup; the password only as an object whose
      C(changed) is true, never a value of it. Empty when none differs.
    - Null when there is no C(qlconfig) or no C(qlconfig.bak).
  returned: when I(backup_differences) is true
  type: dict
  sample: {"rate": {"old": "2400", "new": "9600"}, "password": {"changed": true}}
"""

import os
import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quenlor.config.plugins.module_utils.quenlor_config import (
    COMMON_SPEC,
    fail,
    file_path,
    lone_surrogate,
    messages,
    parse_json,
    run,
    save_notes,
    save_temporaries,
    show,
    without_save_notes,
)

# The program's word for a directory with no backup yet.
BACKUP_MISSING = re.compile(r"\.bak does not exist")


ARGUMENT_SPEC = dict(
    COMMON_SPEC,
    reveal=dict(type="bool", default=False),
    password=dict(type="str", no_log=True),
    backup_differences=dict(type="bool", default=False),
)


def password_matches(module, exists):
    """Whether setting the password would change nothing, as the program's
    dry run says: it applies its own rules (upper case, trailing blanks).
    None when it refuses to say."""
    password = module.params["password"]
    if any(c in password for c in "\r\n") or lone_surrogate(password):
        return False  # no stored password holds one
    rc, out, err = run(module, ["--set-from", "-", "--dry-run", "--json"], data="password=%s\n" % password)
    if rc != 0:
        # A password it refuses is none that could be stored.
        return False if any(line.find("password: ") >= 0 for line in messages(err)) else None
    answer = parse_json(module, out, "quenlor-config --set-from --dry-run")
    return exists and "password" not in (answer.get("changes") or {})


def backup_differences(module, exists):
    """The program's --diff of qlconfig against qlconfig.bak; None when
    either is missing."""
    if not exists:
        return None
    rc, out, err = run(module, ["--diff", "--json", "--dry-run"])
    if rc != 0:
        if any(line.find("qlconfig.bak does not exist") >= 0 for line in messages(err)):
            return None
        fail(module, rc, err, "quenlor-config --diff")
    return parse_json(module, out, "quenlor-config --diff").get("changes") or {}


def backup_missing(module):
    """Whether the program finds no backup beside qlconfig (or its link's
    target) to compare it with."""
    rc, out, err = run(module, ["--diff", "--json", "--dry-run"])
    return rc == 1 and any(BACKUP_MISSING.search(line) for line in without_save_notes(err))


def main():
    module = AnsibleModule(argument_spec=ARGUMENT_SPEC, supports_check_mode=True)
    reveal = module.params["reveal"]
    exists = os.path.lexists(file_path(module.params["path"]))
    # Every run here is a dry run: a save a kill cut short is told of and
    # left for the next qlconfig task (or any run of the program) to finish.
    # Status 1 is a file with problems; anything else is the program's failure.
    rc, out, err = run(module, ["--check", "--dry-run"])
    if rc not in (0, 1):
        fail(module, rc, err, "quenlor-config --check")
    notes = save_notes(err)
    problems = without_save_notes(err) if rc == 1 else []
    settings = show(module, reveal=reveal, dry_run=True)
    result = dict(
        changed=False,
        settings=settings,
        exists=exists,
        sound=rc == 0,
        problems=problems,
        interrupted_saves=notes,
        temporaries=save_temporaries(notes),
        backup_missing=exists and backup_missing(module),
    )
    if module.params["password"] is not None:
        result["password_matches"] = password_matches(module, exists)
    if module.params["backup_differences"]:
        result["backup_differences"] = backup_differences(module, exists)
    module.exit_json(**result)


if __name__ == "__main__":
    main()

# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: qlconfig
short_description: Set the settings of a Quenlor host
description:
  - Sets some settings in the C(qlconfig) file of a Quenlor host directory
    and leaves the others as they are, through C(quenlor-config) on the
    managed host, which applies the editor's own rules to every value.
  - The values reach the program on its standard input
    (C(quenlor-config -C PATH --set-from -)), never on its command line, so
    neither C(ps) nor Ansible's C(-v) output shows them.
  - When the settings are already so, nothing is written and the file's time
    stamp stays. A refused value fails the task with the program's own
    message, naming the setting, the value and what is allowed; then nothing
    is written on that host.
  - The previous file is kept as C(qlconfig.bak) by the program itself.
version_added: "1.0.0"
author:
  - quenlor-config maintainers (!UNKNOWN)
extends_documentation_fragment:
  - quenlor.config.quenlor
options:
  path:
    description:
      - The host directory, which holds C(qlconfig). A directory without
        one gets a new configuration, the built-in defaults with the
        settings given.
    type: path
    required: true
  settings:
    description:
      - The settings to set, by the command line's names, each to its value
        as C(quenlor-config --set) takes it. C(quenlor-config --help) lists
        every setting with what it takes (a pick-list's values, a number's
        range, a text's width).
      - Pick-list values match without regard to case. C(true) and C(false)
        are passed as C(yes) and C(no), numbers as their digits, and an
        empty value (or null) clears a setting.
      - The password is not set here but with I(password), which Ansible
        keeps out of its logs.
    type: dict
    default: {}
  password:
    description:
      - The system password, line 5 of C(qlconfig). Never logged, and masked
        as C(********) in C(changes) and in the diff, where a change of it
        shows as C(******** (changed)).
      - The program stores it in upper case, as the form types it, so
        C(Sesame) and C(SESAME) are the same password and a second run with
        either reports no change. A template that writes the file itself
        must write it in upper case too (C(examples/template.yml) does).
    type: str
  reveal_password_in_diff:
    description:
      - Show the password in the diff as it is before and after (in upper
        case, as stored), instead of masked. The program gives the new one
        on its standard output (C(--dry-run --reveal) in check mode), never
        on a command line. C(changes) keeps it masked all the same.
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Runs C(quenlor-config --set-from - --dry-run), which writes
      nothing, not even the lock, and reports what would change. Where the
      program can tell without writing that the real run would fail (a
      read-only file system, an immutable file, a directory or lock it may
      not write), the host fails in check mode too, with that reason.
  diff_mode:
    support: full
    description: Shows the settings before and after, as C(name = value)
      lines, the password masked unless I(reveal_password_in_diff); a
      changed password shows as C(******** (changed)).
  platform:
    support: full
    description: Runs on POSIX hosts, where C(quenlor-config) runs.
    platforms: posix
notes:
  - Two runs on one host directory at once, or one while the editor saves,
    take turns; neither change is lost.
  - The module opens no file of the host itself; every read, and what the
    file would become, comes from C(quenlor-config), which looks links up
    safely.
  - After an interrupted play the recap may not say which hosts were
    written; M(quenlor.config.qlconfig_info) tells each host's real state.
seealso:
  - module: quenlor.config.qlconfig_info
"""

EXAMPLES = r"""
- name: Port, rate and modem string
  quenlor.config.qlconfig:
    path: /srv/quenlor
    settings:
      port: COM1
      rate: 9600
      modem-init: ATZ

- name: COM3 with its address and IRQ, and the password from the vault
  quenlor.config.qlconfig:
    path: /srv/quenlor
    settings:
      port: COM3
      port-address: 3e8
      irq: 5
    password: "{{ vault_quenlor_password }}"
  register: quenlor

- name: Say where the previous file was kept
  ansible.builtin.debug:
    msg: "The previous settings are in {{ quenlor.backup_file }}"
  when: quenlor.backup_file is defined
"""

RETURN = r"""
changed:
  description: Whether C(qlconfig) was (in check mode, would be) written.
  returned: always
  type: bool
  sample: true
changes:
  description:
    - Each setting whose value changed, by name, with its old and new
      value as C(quenlor-config --show) shows them. Besides the settings
      given, it names those the program changes with them (an address and
      IRQ that COM1 and COM2 do not keep).
    - The password shows as C(********).
  returned: always
  type: dict
  sample: {"rate": {"old": "2400", "new": "9600"}, "password": {"old": "********", "new": "********"}}
interrupted_saves:
  description:
    - The program's line for each save a kill cut short that this run
      finished (in check mode, would finish), as it words them; the file
      that save replaced is now C(qlconfig.bak), or its new file, which
      replaced nothing, is removed. Each is also a warning. A run that
      finished one reports C(changed).
  returned: always
  type: list
  elements: str
backup_file:
  description: Where the previous C(qlconfig) was kept, when one was replaced.
  returned: when changed, outside check mode, and a previous file existed
  type: str
  sample: /srv/quenlor/qlconfig.bak
diff:
  description:
    - The settings before and after as C(name = value) lines, under headers
      naming the file. Before is empty for a new file.
  returned: in diff mode
  type: dict
  contains:
    before:
      description: The settings before.
      type: str
    after:
      description: The settings after.
      type: str
    before_header:
      description: The file.
      type: str
    after_header:
      description: The file.
      type: str
"""

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import binary_type, integer_types, string_types
from ansible_collections.quenlor.config.plugins.module_utils.quenlor_config import (
    COMMON_SPEC,
    MASK,
    fail,
    file_path,
    lone_surrogate,
    parse_json,
    run,
    save_notes,
    settings_text,
    show,
)


def value_text(value):
    """A value of the settings dict as the command line writes it."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, integer_types + (float,)):
        return str(value)
    if isinstance(value, binary_type):
        return value.decode("utf-8", "surrogateescape")
    if isinstance(value, string_types):
        return value
    return None


def leaves(value):
    """Every single value inside a value of the settings dict, as text."""
    if isinstance(value, dict):
        value = list(value.keys()) + list(value.values())
    if isinstance(value, (list, tuple)):
        return [text for item in value for text in leaves(item)]
    text = value_text(value)
    return [text if text is not None else str(value)]


def assignments(module):
    """The NAME=VALUE lines for the program's standard input. A line break
    would start an assignment of its own, and a name with = or # would be
    read as another name or as a comment, so those are refused here; every
    other check is the program's."""
    settings = module.params["settings"] or {}
    for name, value in settings.items():
        if name.strip().lower() == "password":
            # Masked in the failure's echo of the arguments too.
            module.no_log_values.update(text for text in leaves(value) if text)
            module.fail_json(msg="settings: give the password as the password option, which is kept out of the logs")
    lines = []
    for name, value in settings.items():
        if lone_surrogate(name) or not name.strip() or name.lstrip().startswith("#") or any(c in name for c in "=\r\n"):
            module.fail_json(msg="settings: %r is not a setting name" % name)
        text = value_text(value)
        if text is None:
            module.fail_json(msg="settings: %s is a %s, not one value" % (name, type(value).__name__))
        if lone_surrogate(text):
            module.fail_json(msg="settings: %s holds a lone surrogate, half of a UTF-16 pair and no character; "
                             "give the value as text" % name)
        if "\r" in text or "\n" in text:
            module.fail_json(msg="settings: %s holds a line break; a value is one line" % name)
        lines.append("%s=%s\n" % (name, text))
    password = module.params["password"]
    if password is not None:
        if lone_surrogate(password):
            module.fail_json(msg="password holds a lone surrogate, half of a UTF-16 pair and no character")
        if "\r" in password or "\n" in password:
            module.fail_json(msg="password holds a line break; it is one line")
        lines.append("password=%s\n" % password)
    return lines


ARGUMENT_SPEC = dict(
    COMMON_SPEC,
    settings=dict(type="dict", default={}),
    password=dict(type="str", no_log=True),
    reveal_password_in_diff=dict(type="bool", default=False, no_log=False),
)


def main():
    module = AnsibleModule(argument_spec=ARGUMENT_SPEC, supports_check_mode=True)
    # The password as it is (old and new) comes from the program only when
    # the diff is to show it; it reads and checks every file itself.
    reveal = module.params["reveal_password_in_diff"] and module._diff
    lines = assignments(module)

    # The first run of the program finishes a save a kill cut short (a dry
    # run tells of it); its lines are passed on.
    notes = []
    before = show(module, reveal=reveal, dry_run=module.check_mode, notes=notes) if module._diff else None
    changed, created, changes, backup = False, False, {}, None
    if lines:
        args = ["--set-from", "-", "--json"]
        args += ["--dry-run"] if module.check_mode else []
        args += ["--reveal"] if reveal else []
        rc, out, err = run(module, args, data="".join(lines))
        if rc != 0:
            fail(module, rc, err, "quenlor-config --set-from")
        notes.extend(note for note in save_notes(err) if note not in notes)
        answer = parse_json(module, out, "quenlor-config --set-from")
        changed = answer.get("changed") is True
        created = answer.get("created") is True
        changes = answer.get("changes") or {}
        backup = answer.get("backup")

    password = changes.get("password")
    if password is not None:
        changes["password"] = {"old": MASK, "new": MASK}
    for note in notes:
        module.warn(note)
    # Finishing one changes the host's files (in check mode: would).
    finished = [n for n in notes if n.startswith("finished") or "(--dry-run writes nothing)" in n]
    result = dict(changed=changed or bool(finished), changes=changes, interrupted_saves=notes)
    if backup and not module.check_mode:
        result["backup_file"] = backup
    if before is not None:
        after = dict(before)
        for name, change in changes.items():
            after[name] = change.get("new", "")
        if password is not None:
            # Masked, the two sides would read the same: say that it changed.
            after["password"] = password.get("new", "") if reveal else MASK + " (changed)"
        qlconfig = file_path(module.params["path"])
        result["diff"] = dict(
            before_header=qlconfig,
            after_header=qlconfig,
            before="" if created else settings_text(before),
            after=settings_text(after),
        )
    if reveal and module.params["password"] is not None:
        # Ansible masks the option's value everywhere it returns it, the diff
        # too; the diff is to show it, and the arguments echoed stay masked.
        module.no_log_values.discard(module.params["password"])
        args = dict(module.params, password=MASK)
        result["invocation"] = dict(module_args=args)
    module.exit_json(**result)


if __name__ == "__main__":
    main()

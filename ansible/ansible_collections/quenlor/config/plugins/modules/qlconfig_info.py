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
    description: Return the password as it is instead of C(********).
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
  sample: ["qlconfig:3: not ended by CR LF"]
"""

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quenlor.config.plugins.module_utils.quenlor_config import (
    COMMON_SPEC,
    fail,
    file_path,
    messages,
    run,
    show,
)


ARGUMENT_SPEC = dict(COMMON_SPEC, reveal=dict(type="bool", default=False))


def main():
    module = AnsibleModule(argument_spec=ARGUMENT_SPEC, supports_check_mode=True)
    reveal = module.params["reveal"]
    exists = os.path.lexists(file_path(module.params["path"]))
    settings = show(module, reveal=reveal)
    # Status 1 is a file with problems; anything else is the program's failure.
    rc, out, err = run(module, ["--check"])
    if rc not in (0, 1):
        fail(module, rc, err, "quenlor-config --check")
    problems = messages(err) if rc == 1 else []
    module.exit_json(changed=False, settings=settings, exists=exists, sound=rc == 0, problems=problems)


if __name__ == "__main__":
    main()

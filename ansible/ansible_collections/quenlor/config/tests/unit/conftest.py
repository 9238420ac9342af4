# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

# The modules run in this process as Ansible runs them on a host: arguments
# in, one JSON result on standard output, then exit. quenlor-config is the
# real program (QUENLOR_BIN, or the one on the PATH); only the faults that
# cannot be made happen are a fake script.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


import json
import os
import shutil
import stat
import sys

import pytest

# The directory that holds ansible_collections/, for the modules' imports.
sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), *[os.pardir] * 5)))

from ansible.module_utils import basic  # noqa: E402
from ansible.module_utils.common import warnings  # noqa: E402
from ansible.module_utils.common.text.converters import to_bytes  # noqa: E402


@pytest.fixture
def program():
    path = os.environ.get("QUENLOR_BIN") or shutil.which("quenlor-config")
    if not path:
        pytest.skip("no quenlor-config: set QUENLOR_BIN")
    return path


@pytest.fixture
def host(tmp_path):
    directory = tmp_path / "host"
    directory.mkdir()
    return directory


def write_lines(directory, lines):
    (directory / "qlconfig").write_bytes("".join(line + "\r\n" for line in lines).encode())


# A known host: COM1 at 2400, locked, Long Ring 3, pulse, true ring Yes.
OLD_LINES = ["ATZ", "COM1:2400", "Lock Port ", "Welcome", "SESAME", "L3", "N", "P", "", "", "", "Yes  "]


@pytest.fixture
def old_host(host):
    write_lines(host, OLD_LINES)
    return host


def fake_program(directory, script):
    """A shell script standing in for quenlor-config."""
    path = directory / "fake-quenlor-config"
    path.write_text("#!/bin/sh\n" + script)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return str(path)


class Result(dict):
    """What the module printed, with the raw text to search for secrets."""

    def __init__(self, text, status):
        super().__init__(json.loads(text))
        self.text = text
        self.status = status


@pytest.fixture
def run_module(capsys):
    def run(main, check_mode=False, diff=False, **args):
        args.update(_ansible_check_mode=check_mode, _ansible_diff=diff)
        basic._ANSIBLE_ARGS = to_bytes(json.dumps({"ANSIBLE_MODULE_ARGS": args}))
        # A module's process starts with no warning; this one runs many.
        del warnings._global_warnings[:]
        with pytest.raises(SystemExit) as ended:
            main()
        return Result(capsys.readouterr().out, ended.value.code)

    return run


# The previous file, as a save killed between its two renames leaves it
# beside the new qlconfig, and the new file of one killed before.
OLD_TEMPORARY = "qlconfig.old-Ab12Cd"
NEW_TEMPORARY = "qlconfig.new-Xy34Zw"


@pytest.fixture
def interrupted_host(host):
    """A host whose last save was killed after the new file replaced the old
    one and before the old one became qlconfig.bak."""
    write_lines(host, OLD_LINES)
    os.rename(str(host / "qlconfig"), str(host / OLD_TEMPORARY))
    write_lines(host, OLD_LINES[:1] + ["COM1:9600"] + OLD_LINES[2:])
    return host

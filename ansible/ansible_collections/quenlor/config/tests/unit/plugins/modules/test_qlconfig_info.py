# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import subprocess

import pytest
from conftest import NEW_TEMPORARY, OLD_LINES, OLD_TEMPORARY, fake_program, write_lines

from ansible_collections.quenlor.config.plugins.modules import qlconfig_info


@pytest.mark.parametrize("reveal, password", [(False, "********"), (True, "SESAME")])
def test_the_settings_of_a_sound_file(run_module, program, old_host, reveal, password):
    result = run_module(qlconfig_info.main, check_mode=True, path=str(old_host), executable=program, reveal=reveal)
    assert result["changed"] is False and result["exists"] is True
    assert result["sound"] is True and result["problems"] == []
    assert result["settings"]["rate"] == "2400" and result["settings"]["ring-method"] == "Long Ring"
    assert result["settings"]["password"] == password
    assert ("SESAME" in result.text) == reveal


def test_an_unsound_file_lists_its_problems(run_module, program, host):
    write_lines(host, OLD_LINES)
    text = (host / "qlconfig").read_bytes().replace(b"Lock Port \r\n", b"Lock Port\r\n")
    (host / "qlconfig").write_bytes(text)
    result = run_module(qlconfig_info.main, path=str(host), executable=program)
    assert result["sound"] is False
    assert len(result["problems"]) == 1
    assert result["problems"][0].endswith('qlconfig:3: "Lock Port" is written back as "Lock Port " by the editor and --set')
    assert result["settings"]["autobaud"] == "Lock Port"


def test_a_directory_without_qlconfig_gives_the_defaults(run_module, program, host):
    result = run_module(qlconfig_info.main, path=str(host), executable=program)
    assert result["exists"] is False and result["sound"] is False
    assert result["settings"]["port"] == "COM1:"
    assert "does not exist" in result["problems"][0]


def test_a_program_that_cannot_check_fails_the_task(run_module, host, tmp_path):
    script = 'case "$*" in *--show*) echo "{}";; *) echo "quenlor-config: cannot use directory" >&2; exit 2;; esac\n'
    result = run_module(qlconfig_info.main, path=str(host), executable=fake_program(tmp_path, script))
    assert result["failed"] is True and result["msg"] == "quenlor-config: cannot use directory"


@pytest.mark.parametrize(
    "lines, password, matches",
    [
        (OLD_LINES, "sesame", True),  # stored in upper case
        (OLD_LINES, "SESAME ", True),
        (OLD_LINES, "Sesame1", False),
        (OLD_LINES, "ses ame", False),  # one the program would refuse
        (None, "sesame", False),
        # The program will not compare on a file it cannot read soundly.
        (OLD_LINES[:2] + ["Fast      "] + OLD_LINES[3:], "sesame", None),
    ],
    ids=["lower-case", "trailing-blank", "other", "refused", "no-file", "unsound"],
)
def test_an_expected_password_is_answered_without_being_shown(run_module, program, host, lines, password, matches):
    if lines is not None:
        write_lines(host, lines)
    result = run_module(qlconfig_info.main, check_mode=True, path=str(host), executable=program, password=password)
    assert result["password_matches"] is matches
    assert result["settings"]["password"] == "********"
    assert "SESAME" not in result.text.upper().replace("********", "")
    assert sorted(os.listdir(host)) == (["qlconfig"] if lines else [])


def test_the_differences_against_the_backup(run_module, program, old_host):
    def differences():
        result = run_module(qlconfig_info.main, check_mode=True, path=str(old_host), executable=program, backup_differences=True)
        assert "SESAME" not in result.text and "OTHER" not in result.text
        return result["backup_differences"]

    def save(assignments):
        subprocess.run([program, "-C", str(old_host), "--set-from", "-"], input=assignments.encode(), check=True, stdout=subprocess.DEVNULL)

    assert differences() is None  # no save has made a backup yet
    save("rate=9600\ndialing=tone\n")
    assert differences() == {"rate": {"old": "2400", "new": "9600"}, "dialing": {"old": "Pulse", "new": "Tone"}}
    save("password=other\n")
    assert differences() == {"password": {"changed": True}}
    (old_host / "qlconfig.bak").write_bytes((old_host / "qlconfig").read_bytes())
    assert differences() == {}
    os.remove(old_host / "qlconfig")
    assert differences() is None


@pytest.mark.parametrize(
    "state, said, temporaries, backup_missing",
    [
        ("replaced", "%s is the file it replaced" % OLD_TEMPORARY, [OLD_TEMPORARY], True),
        ("new-left", "%s is a new file that replaced nothing" % NEW_TEMPORARY, [NEW_TEMPORARY], False),
        ("clean", None, [], False),
        ("no-backup", None, [], True),
    ],
)
def test_what_a_save_cut_short_left_is_told_and_left_alone(
    run_module, program, interrupted_host, state, said, temporaries, backup_missing
):
    host = interrupted_host
    if state != "replaced":
        os.rename(str(host / OLD_TEMPORARY), str(host / ("qlconfig.bak" if state != "no-backup" else "elsewhere")))
        if state == "no-backup":
            os.remove(str(host / "elsewhere"))
    if state == "new-left":
        write_lines(host, OLD_LINES)
        (host / NEW_TEMPORARY).write_bytes((host / "qlconfig").read_bytes())
    listed = sorted(os.listdir(host))
    result = run_module(qlconfig_info.main, path=str(host), executable=program)
    assert result["changed"] is False and result["sound"] is True and result["problems"] == []
    if said:
        assert len(result["interrupted_saves"]) == 1
        assert result["interrupted_saves"][0].startswith("an interrupted save is not finished")
        assert result["interrupted_saves"][0].endswith(str(host / said))
    else:
        assert result["interrupted_saves"] == []
    assert result["temporaries"] == [str(host / name) for name in temporaries]
    assert result["backup_missing"] is backup_missing
    assert sorted(os.listdir(host)) == listed

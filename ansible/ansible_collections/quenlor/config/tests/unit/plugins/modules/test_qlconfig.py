# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import builtins
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest
from conftest import OLD_LINES, OLD_TEMPORARY, fake_program, write_lines

from ansible_collections.quenlor.config.plugins.modules import qlconfig, qlconfig_info

MASK = "********"


def lines_of(directory):
    return (directory / "qlconfig").read_bytes().decode().split("\r\n")


def test_first_run_writes_the_second_keeps_the_file_and_a_third_keeps_a_backup(run_module, program, host):
    args = dict(
        path=str(host),
        executable=program,
        settings={"port": "com2", "rate": 2400, "true-ring": True, "callback": None},
        password="Sesame",
    )
    first = run_module(qlconfig.main, **args)
    assert first.status == 0 and first["changed"] is True
    assert first["changes"]["rate"] == {"old": "1200", "new": "2400"}
    assert first["changes"]["true-ring"] == {"old": "No", "new": "Yes"}
    assert first["changes"]["password"] == {"old": MASK, "new": MASK}
    assert "backup_file" not in first  # a new file replaces none
    written = lines_of(host)
    assert written[1] == "COM2:2400" and written[4] == "SESAME" and written[11] == "Yes  "

    os.utime(host / "qlconfig", (1e9, 1e9))
    second = run_module(qlconfig.main, **args)
    assert second["changed"] is False and second["changes"] == {}
    assert "backup_file" not in second
    assert os.stat(host / "qlconfig").st_mtime == 1e9

    third = run_module(qlconfig.main, **dict(args, settings={"rate": "9600"}))
    assert third["changed"] is True and list(third["changes"]) == ["rate"]
    assert third["backup_file"] == str(host / "qlconfig.bak")
    assert lines_of(host)[1] == "COM2:9600"
    assert (host / "qlconfig.bak").read_bytes().split(b"\r\n")[1] == b"COM2:2400"


def test_check_mode_reports_the_change_and_writes_nothing(run_module, program, old_host):
    before = (old_host / "qlconfig").read_bytes()
    result = run_module(
        qlconfig.main, check_mode=True, path=str(old_host), executable=program, settings={"rate": 9600}
    )
    assert result["changed"] is True
    assert result["changes"] == {"rate": {"old": "2400", "new": "9600"}}
    assert "backup_file" not in result
    assert (old_host / "qlconfig").read_bytes() == before
    assert sorted(os.listdir(old_host)) == ["qlconfig"]


@pytest.mark.parametrize("check_mode", [True, False], ids=["check", "write"])
def test_the_values_qlconfig_info_read_given_back_change_nothing(run_module, program, old_host, check_mode):
    # A byte of the host's code page is read as its glyph; given back so, it
    # is the file's own, as a drift check of the host's values gives it.
    path = old_host / "qlconfig"
    path.write_bytes(path.read_bytes().replace(b"Welcome", b"Caf\x82"))
    before = path.read_bytes()
    read = run_module(qlconfig_info.main, check_mode=True, path=str(old_host), executable=program)["settings"]
    assert read["answer-text"] == "Caf\u00e9"
    settings = {name: value for name, value in read.items() if name != "password"}
    result = run_module(qlconfig.main, check_mode=check_mode, path=str(old_host), executable=program, settings=settings)
    assert result.status == 0 and result["changed"] is False and result["changes"] == {}
    assert path.read_bytes() == before


OLD_SHOWN = [
    "modem-init = ATZ",
    "port = COM1:",
    "port-address = ",
    "irq = ",
    "rate = 2400",
    "autobaud = Lock Port",
    "answer-text = Welcome",
    "password = " + MASK,
    "ring-method = Long Ring",
    "ring-count = 3",
    "callback = ",
    "dialing = Pulse",
    "program = ",
    "program-2 = ",
    "true-ring = Yes",
]


def replaced(lines, index, line):
    return lines[:index] + [line] + lines[index + 1 :]


@pytest.mark.parametrize(
    "check_mode, password, shown",
    [
        (False, "opensesame", MASK + " (changed)"),
        (True, "opensesame", MASK + " (changed)"),
        # Stored in upper case: the same password, no change to show.
        (False, "sesame", MASK),
    ],
    ids=["write", "check", "same-in-lower-case"],
)
def test_diff_shows_the_settings_before_and_after_the_password_masked(
    run_module, program, old_host, check_mode, password, shown
):
    result = run_module(
        qlconfig.main,
        check_mode=check_mode,
        diff=True,
        path=str(old_host),
        executable=program,
        settings={"rate": 9600},
        password=password,
    )
    diff = result["diff"]
    assert diff["before_header"] == diff["after_header"] == str(old_host / "qlconfig")
    assert diff["before"] == "".join(line + "\n" for line in OLD_SHOWN)
    after = replaced(replaced(OLD_SHOWN, 4, "rate = 9600"), 7, "password = " + shown)
    assert diff["after"] == "".join(line + "\n" for line in after)
    assert ("password" in result["changes"]) == (shown != MASK)
    assert "sesame" not in result.text.lower()


def test_a_password_alone_changed_shows_in_the_diff(run_module, program, old_host):
    result = run_module(
        qlconfig.main, diff=True, path=str(old_host), executable=program, password="Abracadabra"
    )
    assert result["changed"] is True
    assert result["diff"]["before"] != result["diff"]["after"]
    assert "password = %s (changed)\n" % MASK in result["diff"]["after"]
    assert "ABRACADABRA" not in result.text.upper()


def test_diff_of_a_new_file_is_every_setting_added(run_module, program, host):
    result = run_module(qlconfig.main, diff=True, path=str(host), executable=program, settings={"port": "COM2"})
    assert result["diff"]["before"] == ""
    assert "port = COM2:\n" in result["diff"]["after"]
    assert len(result["diff"]["after"].splitlines()) == 15


@pytest.mark.parametrize("check_mode", [False, True], ids=["write", "check"])
def test_reveal_password_in_diff_shows_it_there_alone(run_module, program, old_host, check_mode):
    before = (old_host / "qlconfig").read_bytes()
    result = run_module(
        qlconfig.main,
        check_mode=check_mode,
        diff=True,
        path=str(old_host),
        executable=program,
        password="Abracadabra",
        reveal_password_in_diff=True,
    )
    assert "password = SESAME\n" in result["diff"]["before"]
    # As the program stores it, upper case.
    assert "password = ABRACADABRA\n" in result["diff"]["after"]
    assert result["changes"] == {"password": {"old": MASK, "new": MASK}}
    assert result["invocation"]["module_args"]["password"] == MASK
    assert "Abracadabra" not in result.text
    if check_mode:
        assert (old_host / "qlconfig").read_bytes() == before


@pytest.mark.parametrize(
    "settings, password, message",
    [
        ({"rate": "9601"}, None, 'qlconfig:2: rate: "9601" is not one of 300, 1200, 2400, 4800, 9600, 19200'),
        ({"port": "COM3"}, None, "port-address is blank; COM3: needs one"),
        # Ansible masks the password as given, not as a message may word it.
        ({}, "zq\tzq", "qlconfig:5: password: the value has a byte that is not printable ASCII"),
    ],
)
def test_a_refused_value_fails_with_the_programs_message_and_writes_nothing(
    run_module, program, old_host, settings, password, message
):
    before = (old_host / "qlconfig").read_bytes()
    result = run_module(qlconfig.main, path=str(old_host), executable=program, settings=settings, password=password)
    assert result.status == 1 and result["failed"] is True
    assert message in result["msg"]
    assert "zq" not in result.text
    assert (old_host / "qlconfig").read_bytes() == before
    # The lock file of the saves stays, as beside every saved qlconfig.
    assert sorted(os.listdir(old_host)) in (["qlconfig"], ["qlconfig", "qlconfig.lock"])


@pytest.mark.parametrize(
    "settings, password, message",
    [
        ({"password": "x"}, None, "give the password as the password option"),
        ({"modem-init": "AT\ud800Z"}, None, "modem-init holds a lone surrogate"),
        ({"\udfffrate": "300"}, None, "is not a setting name"),
        ({}, "pass\udbffword", "password holds a lone surrogate"),
        ({"modem-init": "ATZ\nrate=300"}, None, "modem-init holds a line break"),
        ({"rate=300#": "x"}, None, "is not a setting name"),
        ({"#rate": "300"}, None, "is not a setting name"),
        ({"rate": [300]}, None, "rate is a list"),
        ({}, "pass\nrate=300", "password holds a line break"),
    ],
)
def test_what_would_change_the_lines_given_to_the_program_is_refused_before_it_runs(
    run_module, program, host, settings, password, message
):
    result = run_module(qlconfig.main, path=str(host), executable=program, settings=settings, password=password)
    assert result["failed"] is True and message in result["msg"]
    assert "Traceback" not in result.text
    assert os.listdir(host) == []


@pytest.mark.parametrize(
    "name, value",
    [("PASSWORD", "Zq7secret"), (" Password ", "Zq7secret"), ("password", "Zq7secret"), ("Password", ["Zq7secret"])],
)
def test_a_password_among_the_settings_is_refused_and_masked_everywhere(run_module, program, host, name, value):
    result = run_module(qlconfig.main, path=str(host), executable=program, settings={name: value, "rate": 300})
    assert result["failed"] is True and "give the password as the password option" in result["msg"]
    assert "Zq7secret" not in result.text
    assert os.listdir(host) == []


def test_values_reach_the_program_on_standard_input_only(run_module, program, host, tmp_path):
    log = tmp_path / "argv"
    spy = fake_program(tmp_path, 'printf "%%s\\n" "$@" >>"%s"\nexec "%s" "$@"\n' % (log, program))
    result = run_module(
        qlconfig.main,
        diff=True,
        path=str(host),
        executable=spy,
        settings={"modem-init": "ATDT5551234"},
        password="Hidden",
    )
    assert result["changed"] is True and lines_of(host)[0] == "ATDT5551234"
    argv = log.read_text()
    assert "5551234" not in argv and "Hidden" not in argv


@pytest.mark.parametrize(
    "script, message",
    [
        (
            'echo "quenlor-config: cannot write qlconfig: No space left on device (the old file is kept)" >&2\nexit 1\n',
            "quenlor-config: cannot write qlconfig: No space left on device (the old file is kept)",
        ),
        ('echo "password = SECRET"\nexit 0\n', "quenlor-config --set-from printed no JSON object"),
        ("exit 1\n", "quenlor-config --set-from ended with status 1"),
    ],
)
def test_a_failing_program_fails_the_task_without_a_backup_named(run_module, host, tmp_path, script, message):
    result = run_module(qlconfig.main, path=str(host), executable=fake_program(tmp_path, script), settings={"rate": 300})
    assert result["failed"] is True and result["msg"] == message
    assert "backup_file" not in result and "SECRET" not in result.text


def test_nothing_to_set_runs_nothing(run_module, host, tmp_path):
    result = run_module(qlconfig.main, path=str(host), executable=fake_program(tmp_path, "exit 1\n"))
    assert result["changed"] is False and result["changes"] == {}


def test_the_backup_of_a_symlinked_file_is_beside_its_target(run_module, program, host, tmp_path):
    target = tmp_path / "elsewhere"
    target.mkdir()
    write_lines(target, OLD_LINES)
    (host / "qlconfig").symlink_to(target / "qlconfig")
    result = run_module(qlconfig.main, path=str(host), executable=program, settings={"rate": 300})
    assert result["backup_file"] == str(target / "qlconfig.bak")
    assert os.path.isfile(result["backup_file"])


@pytest.mark.parametrize("check_mode", [False, True], ids=["write", "check"])
def test_the_module_opens_no_file_of_the_host_itself(run_module, program, old_host, monkeypatch, check_mode):
    # Every read goes through the program, which looks links up safely; a
    # name looked up again here could lead anywhere.
    opened = []

    def spying(real):
        def spy(path, *args, **kwargs):
            if not isinstance(path, int) and str(old_host) in os.fsdecode(path):
                opened.append(os.fsdecode(path))
            return real(path, *args, **kwargs)

        return spy

    monkeypatch.setattr(builtins, "open", spying(builtins.open))
    monkeypatch.setattr(os, "open", spying(os.open))
    result = run_module(
        qlconfig.main,
        check_mode=check_mode,
        diff=True,
        path=str(old_host),
        executable=program,
        settings={"rate": 9600},
        password="Abracadabra",
        reveal_password_in_diff=True,
    )
    assert result["changed"] is True and "password = ABRACADABRA\n" in result["diff"]["after"]
    assert opened == []


def as_nobody(directory, program):
    """The program run as nobody, for a directory nobody may not write."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        pytest.skip("needs root and setpriv, to run the program as nobody")
    return fake_program(directory, 'exec setpriv --reuid=nobody --regid=nogroup --clear-groups "%s" "$@"\n' % program)


def immutable(host):
    if subprocess.run(["chattr", "+i", str(host / "qlconfig")], capture_output=True).returncode != 0:
        pytest.skip("no chattr +i on this file system")
    return lambda: subprocess.run(["chattr", "-i", str(host / "qlconfig")], check=True)


def read_only(host):
    """The host directory on a file system of its own, mounted read-only."""
    saved = (host / "qlconfig").read_bytes()
    mount = ["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(host)]
    if os.geteuid() != 0 or subprocess.run(mount, capture_output=True).returncode != 0:
        pytest.skip("cannot mount a file system here")
    (host / "qlconfig").write_bytes(saved)
    subprocess.run(["mount", "-o", "remount,ro", str(host)], check=True)
    return lambda: subprocess.run(["umount", str(host)], check=True)


@pytest.mark.parametrize(
    "fault, message",
    [
        ("immutable", "cannot write {host}/qlconfig: Operation not permitted"),
        ("unwritable directory", "cannot lock {host}/qlconfig: qlconfig.lock: Permission denied"),
        ("read-only file system", "cannot lock {host}/qlconfig: qlconfig.lock: Read-only file system"),
    ],
)
def test_check_mode_fails_where_the_real_run_would(run_module, program, tmp_path, fault, message):
    # Where nobody can reach it, past pytest's private directories.
    old_host = pathlib.Path(tempfile.mkdtemp())
    old_host.chmod(0o755)
    write_lines(old_host, OLD_LINES)
    (old_host / "qlconfig").chmod(0o644)
    executable = program
    undo = None
    try:
        if fault == "immutable":
            undo = immutable(old_host)
        elif fault == "read-only file system":
            undo = read_only(old_host)
        else:
            executable = as_nobody(tmp_path, program)
        before = (old_host / "qlconfig").read_bytes()
        for check_mode in (True, False):
            result = run_module(
                qlconfig.main, check_mode=check_mode, path=str(old_host), executable=executable, settings={"rate": 9600}
            )
            assert result["failed"] is True, check_mode
            assert message.format(host=old_host) in result["msg"]
        assert "found by --dry-run, which writes nothing" in run_module(
            qlconfig.main, check_mode=True, path=str(old_host), executable=executable, settings={"rate": 9600}
        )["msg"]
        assert (old_host / "qlconfig").read_bytes() == before
    finally:
        if undo:
            undo()
        shutil.rmtree(str(old_host))


@pytest.mark.parametrize("check_mode", [True, False], ids=["check", "write"])
def test_a_run_with_nothing_to_change_finishes_a_save_cut_short(run_module, program, interrupted_host, check_mode):
    host = interrupted_host
    old = (host / OLD_TEMPORARY).read_bytes()
    result = run_module(
        qlconfig.main, check_mode=check_mode, path=str(host), executable=program, settings={"rate": 9600}
    )
    assert result["changed"] is True and result["changes"] == {}
    (note,) = result["interrupted_saves"]
    assert result["warnings"] == [note]
    if check_mode:
        assert note.startswith("an interrupted save is not finished (--dry-run writes nothing)")
        assert sorted(os.listdir(host)) == ["qlconfig", OLD_TEMPORARY]
    else:
        assert note == "finished an interrupted save: %s is the file it replaced" % (host / "qlconfig.bak")
        assert (host / "qlconfig.bak").read_bytes() == old
        assert sorted(os.listdir(host)) == ["qlconfig", "qlconfig.bak", "qlconfig.lock"]
        again = run_module(qlconfig.main, path=str(host), executable=program, settings={"rate": 9600})
        assert again["changed"] is False and again["interrupted_saves"] == []

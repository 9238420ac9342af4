# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

# Running quenlor-config on the managed host, for the modules of this
# collection. Every rule about the settings stays in the program: this code
# only passes values in, reads its JSON back and words the results.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re
import subprocess

MASK = "********"
FILE_NAME = "qlconfig"

# The options of both modules: the host directory and the program.
COMMON_SPEC = dict(
    path=dict(type="path", required=True),
    executable=dict(type="path"),
)


def program(module):
    """The program to run: the module's executable option, or quenlor-config
    on the PATH (the module fails when there is none)."""
    executable = module.params.get("executable")
    if executable:
        return executable
    return module.get_bin_path("quenlor-config", required=True)


def file_path(directory):
    return os.path.join(directory, FILE_NAME)


def lone_surrogate(text):
    """Whether the text holds a code point that is no character (one half of
    a UTF-16 pair), which no byte on the program's input can stand for."""
    try:
        text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        return True
    return False


def run(module, args, data=""):
    """Runs the program with -C on the host directory, data on its standard
    input; returns (rc, out, err)."""
    argv = [program(module), "-C", module.params["path"]] + args
    # LC_ALL=C: the program's own messages, whatever the remote locale.
    env = dict(os.environ, LC_ALL="C")
    try:
        # Not run_command: a program that ends before reading its input
        # (a usage error) makes its write fail, and that error would
        # replace the program's own message.
        process = subprocess.Popen(
            argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env
        )
        out, err = process.communicate(data.encode("utf-8", "surrogateescape"))
    except OSError as e:
        module.fail_json(msg="cannot run %s: %s" % (argv[0], e.strerror))
    return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def messages(text):
    """The program's lines on standard error, each as it stands (it never
    echoes a password)."""
    return [line for line in text.splitlines() if line.strip()]


PREFIX = "quenlor-config: "
# Every run of the program first finishes a save a kill cut short (a dry run
# only tells of it), and says so in one of these lines.
SAVE_NOTE = re.compile(r"(finished an interrupted save|an interrupted save is not finished)\b")
# The temporary file such a line names.
SAVE_TEMPORARY = re.compile(r"\): (.*) is (?:the file it replaced|a new file that replaced nothing)$")


def save_notes(err):
    """The program's lines about interrupted saves, without its name."""
    notes = []
    for line in messages(err):
        text = line[len(PREFIX):] if line.startswith(PREFIX) else line
        if SAVE_NOTE.match(text):
            notes.append(text)
    return notes


def without_save_notes(err):
    """The other lines of standard error, each as it stands."""
    return [line for line in messages(err) if not SAVE_NOTE.match(line[len(PREFIX):] if line.startswith(PREFIX) else line)]


def save_temporaries(notes):
    """The temporary files that lines about unfinished saves name."""
    return [m.group(1) for m in (SAVE_TEMPORARY.search(note) for note in notes) if m]


def fail(module, rc, err, what):
    lines = messages(err)
    module.fail_json(
        msg="; ".join(lines) if lines else "%s ended with status %d" % (what, rc),
        rc=rc,
        stderr_lines=lines,
    )


def parse_json(module, out, what):
    try:
        value = json.loads(out)
    except ValueError:
        value = None
    if not isinstance(value, dict):
        # What it printed stays out: it may hold the password.
        module.fail_json(msg="%s printed no JSON object" % what)
    return value


def show(module, reveal=False, dry_run=False, notes=None):
    """Every setting of the host directory as the program shows them; its
    lines about interrupted saves go into notes."""
    args = ["--show", "--json"] + (["--reveal"] if reveal else []) + (["--dry-run"] if dry_run else [])
    rc, out, err = run(module, args)
    if rc != 0:
        fail(module, rc, err, "quenlor-config --show")
    if notes is not None:
        notes.extend(save_notes(err))
    return parse_json(module, out, "quenlor-config --show")


def settings_text(settings):
    """The settings as --show prints them: name = value, one a line."""
    return "".join("%s = %s\n" % (name, value) for name, value in settings.items())

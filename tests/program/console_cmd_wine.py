#!/usr/bin/env python3
"""Lexomir typed into cmd, as a Windows user meets it in a console.

    console_cmd_wine.py WINE_RUN PROGRAM_DIR WORK_DIR

cmd runs in a console of its own on a terminal (a pseudo-terminal here, which
Wine's console host draws on), in the program's folder, and is given one line
at a time, each once the prompt is back:

  - `lexomir --help` shows the whole text, and only then the next prompt: cmd
    waits for it, as for any console program;
  - the Cyrillic letters read right in a console whose code page (437 here)
    has none: the text reaches the console in UTF-16;
  - `echo %errorlevel%` after a mistake on the command line gives the
    program's own exit code (2);
  - `lexomir --version > file` leaves the text in the file in UTF-8.

The expected text is the program's own, read from `lexomir.exe --help` through
a pipe. Exit code 77 (skipped) where this machine has no pseudo-terminals.
"""

import codecs
import os
import pty
import re
import select
import subprocess
import sys
import termios
import time

wine_run, program_dir, work_dir = sys.argv[1:4]
os.makedirs(work_dir, exist_ok=True)

TIMEOUT = 180
# The prompt cmd shows once it is ready for the next line: the folder, then ">".
PROMPT = re.compile(r"(?:^|\n)[A-Z]:\\[^\n>]*>$")
ESCAPES = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def clean(text):
    return ESCAPES.sub("", text).replace("\r", "")


def fail(message):
    print("FAILED:", message)
    sys.exit(1)


# What the program writes for --help, through a pipe (UTF-8).
expected = subprocess.run([wine_run, os.path.join(program_dir, "lexomir.exe"), "--help"],
                          cwd=program_dir, capture_output=True, timeout=TIMEOUT)
if expected.returncode != 0:
    fail("lexomir.exe --help into a pipe ended with %d: %r" % (expected.returncode,
                                                              expected.stderr))
help_text = expected.stdout.decode("utf-8").replace("\r", "")
if not help_text.startswith("Использование: lexomir"):
    fail("no usage line in lexomir.exe --help: %r" % expected.stdout)

env = dict(os.environ)
# The terminal speaks UTF-8; the Windows side is English, its console code page 437.
env["LC_ALL"] = "C.UTF-8"
env.pop("LANG", None)
try:
    pid, fd = pty.fork()
except OSError as error:
    print("no pseudo-terminal:", error)
    sys.exit(77)
if pid == 0:
    os.chdir(program_dir)
    os.execvpe(wine_run, [wine_run, "cmd"], env)

transcript = ""
# A character may come split over two reads of the terminal.
decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")


def read_until_prompt():
    """What cmd wrote up to its next prompt (the prompt itself left out)."""
    global transcript
    seen = ""
    deadline = time.monotonic() + TIMEOUT
    while not PROMPT.search(clean(seen)):
        left = deadline - time.monotonic()
        if left <= 0:
            fail("no prompt within %d s; cmd wrote:\n%s" % (TIMEOUT, clean(transcript + seen)))
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            fail("cmd ended; it wrote:\n%s" % clean(transcript + seen))
        seen += decoder.decode(chunk)
    transcript += seen
    text = clean(seen)
    return text[:PROMPT.search(text).start()]


def command(line):
    """Types \a line into cmd and gives back what it wrote before the next prompt."""
    os.write(fd, line.encode("utf-8") + b"\r")
    said = read_until_prompt()
    # The console echoes the line first.
    lines = said.split("\n")
    while lines and line not in lines[0]:
        lines.pop(0)
    return lines[1:]


def finish():
    try:
        os.write(fd, b"exit\r")
    except OSError:
        pass
    for _ in range(100):
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return
        time.sleep(0.1)
    os.kill(pid, 9)
    os.waitpid(pid, 0)


try:
    read_until_prompt()
    # Wine's console host takes the terminal over (no echo, no line editing of
    # its own) only as cmd shows its first prompt; a line typed before that
    # would be echoed and cooked by the terminal instead.
    deadline = time.monotonic() + TIMEOUT
    while termios.tcgetattr(fd)[3] & (termios.ICANON | termios.ECHO):
        if time.monotonic() > deadline:
            fail("the console host never took the terminal over")
        time.sleep(0.05)
    print("console:", " ".join(l.strip() for l in command("chcp") if "code page" in l))

    # The console breaks lines at its width (80 columns): the text is compared
    # without the line ends.
    shown = command("lexomir --help")
    if "".join(shown) != help_text.replace("\n", ""):
        fail("the console did not show the help before the next prompt.\nexpected:\n%s\n"
             "shown:\n%s\n\nwhole transcript:\n%s"
             % (help_text, "\n".join(shown), clean(transcript)))
    print("lexomir --help: %d characters, in order, before the prompt" % len(help_text))

    mistake = command("lexomir --export")
    if not any("после --export нужны формат" in l for l in mistake):
        fail("the mistake's message did not show before the prompt: %r" % mistake)
    code = [l.strip() for l in command("echo code=%errorlevel%") if l.startswith("code=")]
    if code != ["code=2"]:
        fail("a mistake on the command line gave %s, not code=2:\n%s" % (code, clean(transcript)))
    print("lexomir --export (a mistake): exit code 2")

    version_file = os.path.join(os.path.abspath(work_dir), "console-version.txt")
    if os.path.exists(version_file):
        os.remove(version_file)
    command("lexomir --version > Z:" + version_file.replace("/", "\\"))
    with open(version_file, "rb") as f:
        written = f.read()
    os.remove(version_file)
    if "Veltrano Lexomir, версия".encode("utf-8") not in written:
        fail("--version redirected into a file wrote %r" % written)
    print("lexomir --version > file: UTF-8")
finally:
    finish()
print("passed")

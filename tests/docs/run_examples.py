#!/usr/bin/env python3
"""Runs the ```sh examples of Markdown files, so that a changed option or
output cannot leave a stale example behind.

Usage: run_examples.py --bin DIR [--bin DIR ...] --examples DIR FILE.md ...

The conventions (docs/building.md, "The documentation's examples", says them
for writers):

- Only ```sh blocks run; ```text and every other kind are left alone.
- A block whose lines begin with "$ " is a transcript: each "$ " line is a
  command, the lines under it until the next are its output (stdout and
  stderr as one stream), compared line by line. A line "..." stands for any
  number of lines; "..." within a line for any text (and the line's
  leading blanks do not count). A command that exits
  other than 0 fails the block unless the next command is "echo $?", which
  then shows the code.
- Any other block is a list of commands (a trailing backslash continues one),
  each of which must exit 0; their output is not compared.
- The commands of a block run in one bash, in a fresh empty folder, with the
  programs of the build first on PATH and LANG=C.UTF-8 (no other locale
  variable set). /usr/share/doc/tavrin-tool/examples/ is read as the
  tree's packaging/examples/.
- $PORT in a block is the pty of a simulator started for it; $TCP_PORT and
  $MBAP_PORT the TCP port on 127.0.0.1 of one serving RTU over TCP and
  Modbus TCP. An HTML comment right above the block,
  <!-- doc-test: sim OPTIONS -->, gives the simulators tavrin-sim's OPTIONS.
- Each command has 60 s; whatever a block leaves running is ended with it.

Relative links must reach a file that is there, and a heading of it where
they name one. Every failing block is named by file and line with the command, the output
expected and the output seen; the exit status is 1 when one failed.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INSTALLED_EXAMPLES = "/usr/share/doc/tavrin-tool/examples/"
COMMAND_TIMEOUT_S = 60
MARK = "@@doc-example@@"


class Block:
    def __init__(self, path, line, text, sim_options):
        self.path, self.line, self.text, self.sim_options = path, line, text, sim_options

    def name(self):
        return "%s:%d" % (self.path, self.line)


def blocks_of(path):
    """The ```sh blocks of a Markdown file, with the line of their fence."""
    out = []
    lines = open(path, encoding="utf-8").read().split("\n")
    directive = None
    i = 0
    while i < len(lines):
        stripped = lines[i].strip()
        m = re.match(r"<!--\s*doc-test:\s*sim\b(.*?)-->", stripped)
        if m:
            directive = m.group(1).split()
            i += 1
            continue
        fence = re.match(r"^(\s*)(```+|~~~+)\s*([\w+-]*)", lines[i])
        if fence:
            indent, marker, kind = fence.group(1), fence.group(2), fence.group(3)
            start = i
            body = []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith(marker):
                body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i].lstrip())
                i += 1
            if i >= len(lines):
                out.append(Block(path, start + 1, None, None))  # unclosed: reported
            elif kind == "sh":
                out.append(Block(path, start + 1, body, directive or []))
            directive = None
            i += 1
            continue
        if stripped:
            directive = None
        i += 1
    return out


def steps_of(block):
    """[(command, expected output lines or None)]"""
    lines = block.text
    if any(l.startswith("$ ") for l in lines):
        steps = []
        for l in lines:
            if l.startswith("$ "):
                steps.append([l[2:], []])
            elif steps:
                steps[-1][1].append(l)
            elif l.strip():
                raise ValueError("output before the first command: %r" % l)
        for s in steps:
            while s[1] and not s[1][-1].strip():
                s[1].pop()
        return [(c, out) for c, out in steps]
    steps, pending = [], ""
    for l in lines:
        if l.rstrip().endswith("\\"):
            pending += l.rstrip()[:-1] + " "
            continue
        command = (pending + l).strip()
        pending = ""
        if command and not command.startswith("#"):
            steps.append((command, None))
    return steps


def line_matches(pattern, line):
    if "..." not in pattern:
        return pattern.rstrip() == line.rstrip()
    # Where a part differs, so may its width: the blanks before it do not count.
    parts = [re.escape(p) for p in pattern.strip().split("...")]
    return re.fullmatch(".*".join(parts), line.strip(), re.S) is not None


def output_matches(expected, seen):
    """Line by line; a line "..." takes any number of lines."""
    def match(e, s):
        if e == len(expected):
            return s == len(seen)
        if expected[e].strip() == "...":
            return any(match(e + 1, k) for k in range(s, len(seen) + 1))
        return s < len(seen) and line_matches(expected[e], seen[s]) and match(e + 1, s + 1)
    return match(0, 0)


class Simulators:
    """The simulators a block asks for, started before it and ended after."""

    def __init__(self, folder, options, env):
        self.procs, self.vars, self.folder, self.options, self.env = [], {}, folder, options, env

    def start(self, variable, args, pattern):
        p = subprocess.Popen(["tavrin-sim"] + args + self.options, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, env=self.env, start_new_session=True)
        self.procs.append(p)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = p.stdout.readline()
            if not line:
                break
            m = re.search(pattern, line)
            if m:
                self.vars[variable] = m.group(1)
                # Its log goes nowhere: a full pipe would stop it.
                subprocess.Popen(["cat"], stdin=p.stdout, stdout=subprocess.DEVNULL)
                return
        raise RuntimeError("tavrin-sim %s did not start" % " ".join(args + self.options))

    def for_block(self, text):
        if "$PORT" in text or "${PORT}" in text:
            link = os.path.join(self.folder, "tavrin-port")
            self.start("PORT", ["--link", link], r"^serving (\S+) ")
        if "$TCP_PORT" in text or "${TCP_PORT}" in text:
            self.start("TCP_PORT", ["--tcp", "127.0.0.1:0"], r"^serving tcp://127\.0\.0\.1:(\d+) ")
        if "$MBAP_PORT" in text or "${MBAP_PORT}" in text:
            self.start("MBAP_PORT", ["--tcp", "127.0.0.1:0", "--modbus-tcp"],
                       r"^serving modbus-tcp://127\.0\.0\.1:(\d+) ")
        return self.vars

    def stop(self):
        for p in self.procs:
            try:
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def script_of(steps):
    """One bash script: each command's output between marks, with its code."""
    out = ["__rc=0"]
    for k, (command, _) in enumerate(steps):
        out.append("printf '%s %d\\n'" % (MARK, k))
        out.append("(exit $__rc)")
        out.append("%s\n__rc=$?" % command)
        out.append("printf '\\n%s end %d %%d\\n' \"$__rc\"" % (MARK, k))
    return "\n".join(out) + "\n"


def run_block(block, env, examples):
    if block.text is None:
        return ["the ``` block is not closed"]
    try:
        steps = steps_of(block)
    except ValueError as e:
        return [str(e)]
    if not steps:
        return ["the sh block holds no command"]
    text = "\n".join(block.text).replace(INSTALLED_EXAMPLES, examples.rstrip("/") + "/")
    steps = [(c.replace(INSTALLED_EXAMPLES, examples.rstrip("/") + "/"), o) for c, o in steps]
    folder = tempfile.mkdtemp(prefix="doc-example-")
    sims = Simulators(folder, block.sim_options, env)
    try:
        block_env = dict(env)
        block_env.update(sims.for_block(text))
        script = os.path.join(folder, ".example.sh")
        with open(script, "w", encoding="utf-8") as f:
            f.write(script_of(steps))
        proc = subprocess.Popen(["bash", "--noprofile", "--norc", script], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=folder, env=block_env,
                                start_new_session=True)
        try:
            raw, _ = proc.communicate(timeout=COMMAND_TIMEOUT_S * len(steps))
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            raw, _ = proc.communicate()
            raw += b"\n(timed out)\n"
        finally:
            try:
                os.killpg(proc.pid, signal.SIGTERM)  # what the block left running
            except ProcessLookupError:
                pass
    except RuntimeError as e:
        return [str(e)]
    finally:
        sims.stop()
        shutil.rmtree(folder, ignore_errors=True)

    seen = {}
    current, lines = None, []
    for line in raw.decode("utf-8", "replace").split("\n"):
        m = re.match(re.escape(MARK) + r" (?:end (\d+) (-?\d+)|(\d+))$", line)
        if m and m.group(3) is not None:
            current, lines = int(m.group(3)), []
        elif m:
            while lines and not lines[-1].strip():  # as the example's own trailing blank lines
                lines.pop()
            seen[int(m.group(1))] = (lines, int(m.group(2)))
            current = None
        elif current is not None:
            lines.append(line)
    problems = []
    for k, (command, expected) in enumerate(steps):
        if k not in seen:
            problems.append("`%s` did not finish:\n%s" % (command, indent(raw.decode("utf-8", "replace"))))
            break
        output, rc = seen[k]
        shown = k + 1 < len(steps) and steps[k + 1][0].strip() == "echo $?"
        if rc != 0 and not shown:
            problems.append("`%s` exited %d:\n%s" % (command, rc, indent("\n".join(output))))
        elif expected is not None and not output_matches(expected, output):
            problems.append("`%s` printed other than the example shows.\n  expected:\n%s\n  seen:\n%s"
                            % (command, indent("\n".join(expected), 4), indent("\n".join(output), 4)))
    return problems


def indent(text, n=4):
    return "\n".join(" " * n + l for l in text.split("\n"))


def slug(heading):
    """The anchor a Markdown renderer gives a heading (GitHub's rule)."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def broken_links(path):
    """Relative links to a file that is not there, or to a heading it lacks."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    problems = []
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"^[a-z]+:", target):
            continue
        file_part, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        if not os.path.exists(linked):
            problems.append("a link to %s, which is not there" % target)
            continue
        if anchor and linked.endswith(".md"):
            headings = re.findall(r"^#+\s+(.*)$", open(linked, encoding="utf-8").read(), flags=re.M)
            if anchor not in [slug(h) for h in headings]:
                problems.append("a link to %s, whose file has no such heading" % target)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", action="append", default=[], help="a folder of the build's programs")
    parser.add_argument("--examples", required=True, help="the tree's packaging/examples")
    parser.add_argument("files", nargs="+")
    a = parser.parse_args()

    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env["LANG"] = "C.UTF-8"
    env["PATH"] = os.pathsep.join([os.path.abspath(b) for b in a.bin] + [env.get("PATH", "")])
    env.pop("DISPLAY", None)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env["HOME"] = tempfile.mkdtemp(prefix="doc-example-home-")  # settings files stay out of the user's

    failed = ran = 0
    for path in a.files:
        links = broken_links(path)
        if links:
            failed += 1
            print("FAIL %s: links" % path)
            for p in links:
                print("  " + p)
        for block in blocks_of(path):
            ran += 1
            problems = run_block(block, env, os.path.abspath(a.examples))
            if problems:
                failed += 1
                print("FAIL %s" % block.name())
                for p in problems:
                    print("  " + p)
            else:
                print("ok   %s" % block.name())
    shutil.rmtree(env["HOME"], ignore_errors=True)
    print("%d block(s) run, %d failed" % (ran, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

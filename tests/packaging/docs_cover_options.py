"""Every option and command that the programs' --help lists is in their man
page, and bash completes it from its first letters; the quality names and
values complete too. The completion scripts are the source tree's, run in
bash with the bash-completion package's helpers.

usage: docs_cover_options.py --encode EXE --tags EXE --source TOP
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest

ARGS = None
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def help_text(exe):
    done = subprocess.run([exe, "--help"], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("%s --help: %d %s" % (exe, done.returncode, done.stderr))
    return done.stdout


def long_options(text):
    return sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", text)))


def complete(script, program, *words):
    """The words bash's completion of `program words...` offers for the last one."""
    line = " ".join((program,) + words)
    code = r'''
        source "$1"; source "$2"; program=$3; shift 3
        COMP_WORDS=("$program" "$@"); COMP_CWORD=$#
        COMP_LINE="$program $*"; COMP_POINT=${#COMP_LINE}
        func=$(complete -p "$program" | sed -E "s/.*-F ([^ ]+).*/\1/")
        "$func" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"'''
    done = subprocess.run(["bash", "-c", code, "_", BASH_COMPLETION, script, program, *words],
                          capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("completing %r: %s" % (line, done.stderr))
    return sorted(w for w in done.stdout.split("\n") if w)


class ManPages(unittest.TestCase):
    def page(self, name):
        with open(os.path.join(ARGS.source, "man", name + ".1.scd")) as f:
            return f.read()

    def test_encode_page_has_every_option(self):
        page = self.page("orvane-encode")
        options = long_options(help_text(ARGS.encode))
        self.assertGreater(len(options), 10, "the help lists fewer options than expected: " + str(options))
        for option in options + ["--worker"]:
            with self.subTest(option=option):
                self.assertRegex(page, r"\*" + re.escape(option) + r"\*")
        for short in sorted(set(re.findall(r"^\s+(-[a-zA-Z])[ ,]", help_text(ARGS.encode), re.M))):
            with self.subTest(option=short):
                self.assertRegex(page, r"\*" + re.escape(short) + r"\*")

    def test_tags_page_has_every_command(self):
        page = self.page("orvane-tags")
        usage = help_text(ARGS.tags)
        commands = re.findall(r"^\s*(?:usage: )?orvane-tags (\w+)", usage, re.M)
        self.assertGreater(len(commands), 4, "the help lists fewer commands than expected: " + str(commands))
        for word in long_options(usage) + commands:
            with self.subTest(word=word):
                self.assertRegex(page, r"\*" + re.escape(word) + r"\*")

    def test_pages_render_without_warnings(self):
        if not shutil.which("scdoc") or not shutil.which("man"):
            self.skipTest("scdoc or man is not installed")
        for name in ["orvane-encode", "orvane-tags"]:
            with self.subTest(page=name):
                roff = subprocess.run(["scdoc"], input=self.page(name), capture_output=True, text=True,
                                      check=True).stdout
                shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-"], input=roff,
                                       capture_output=True, text=True,
                                       env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual((0, ""), (shown.returncode, shown.stderr))
                for section in ["SYNOPSIS", "EXIT STATUS", "FILES", "EXAMPLES"]:
                    self.assertIn(section, shown.stdout)


@unittest.skipUnless(os.path.exists(BASH_COMPLETION), "the bash-completion package is not installed")
class BashCompletion(unittest.TestCase):
    def script(self, name):
        return os.path.join(ARGS.source, "completion", name + ".bash")

    def test_every_encode_option_completes(self):
        for option in long_options(help_text(ARGS.encode)):
            with self.subTest(option=option):
                self.assertIn(option, complete(self.script("orvane-encode"), "orvane-encode", option[:-1]))
        self.assertEqual(["--preset"], complete(self.script("orvane-encode"), "orvane-encode", "--pre"))

    def test_encode_values(self):
        rows = [
            (["--preset", ""], ["extreme", "insane", "medium", "standard"], "the preset names"),
            (["--preset", "st"], ["standard"], "a preset from its start"),
            (["-V", ""], [str(n) for n in range(10)], "VBR levels"),
            (["-b", "32"], ["32", "320"], "bitrates"),
            (["--replaygain", ""], ["album", "track"], "ReplayGain scopes"),
            (["--quality", "2"], ["2", "20", "21", "22", "23", "24", "25", "26", "27"], "rows"),
            (["--tags", ""], ["ape", "both", "id3v2"], "tag kinds"),
            (["--tags", "i"], ["id3v2"], "a tag kind from its start"),
            (["--id3v2-version", ""], ["3", "4"], "ID3v2 versions"),
            (["--id3v2"], ["--id3v2-only", "--id3v2-version"], "options that share a start"),
        ]
        for words, expected, why in rows:
            with self.subTest(why=why):
                self.assertEqual(expected, complete(self.script("orvane-encode"), "orvane-encode", *words))

    def test_tags_commands_and_options(self):
        script = self.script("orvane-tags")
        rows = [
            (["s"], ["set", "show", "strip", "sync"], "commands from their start"),
            (["show", "--"], ["--json"], "show's option"),
            (["set", "f.mp3", "--i"], ["--id3v1", "--id3v2"], "set's kinds"),
            (["set", "f.mp3", "--a"], ["--ape"], "set's APE kind"),
            (["strip", "--"], ["--ape", "--id3v1", "--id3v2"], "strip's kinds"),
            (["sync", "--"], ["--to"], "sync's option"),
            (["sync", "--to", ""], ["ape", "id3v2"], "sync's kinds"),
            (["gain", "--a"], ["--album"], "gain's option"),
        ]
        for words, expected, why in rows:
            with self.subTest(why=why):
                self.assertEqual(expected, complete(script, "orvane-tags", *words))
        self.assertIn("Title=", complete(script, "orvane-tags", "set", "f.mp3", "Ti"))
        self.assertIn("Title=", complete(script, "orvane-tags", "set", "f.mp3", "g.mp3", "Ti"))


@unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
class ZshCompletion(unittest.TestCase):
    def test_scripts_name_every_option(self):
        for name, exe in [("_orvane-encode", ARGS.encode), ("_orvane-tags", ARGS.tags)]:
            with open(os.path.join(ARGS.source, "completion", name)) as f:
                script = f.read()
            for option in long_options(help_text(exe)):
                with self.subTest(script=name, option=option):
                    self.assertRegex(script, r"(?<![\w-])" + re.escape(option) + r"(?![\w-])")

    def test_scripts_parse(self):
        for name in ["_orvane-encode", "_orvane-tags"]:
            with self.subTest(script=name):
                done = subprocess.run(["zsh", "-n", os.path.join(ARGS.source, "completion", name)],
                                      capture_output=True, text=True)
                self.assertEqual((0, ""), (done.returncode, done.stderr))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--encode", required=True)
    parser.add_argument("--tags", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

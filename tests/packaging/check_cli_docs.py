#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tamborillo-cli's manual page and shell completions against the program's own
--help: every command has its section and its entries, every option of a
command is named there, and nothing is named that the program does not have.
A command added to the program without them fails here, saying what is missing.

Usage: check_cli_docs.py CLI MAN_PAGE BASH_COMPLETION ZSH_COMPLETION
"""

import re
import subprocess
import sys


def help_text(cli, *words):
    return subprocess.run([cli, *words, "--help"], capture_output=True, text=True, check=True).stdout


def section(text, title):
    """The lines of a section of CLI11's help ("Options:", "Subcommands:")."""
    lines, inside = [], False
    for line in text.splitlines():
        if line.strip() == title:
            inside = True
        elif inside and line and not line.startswith(" "):
            break
        elif inside:
            lines.append(line)
    return lines


def commands_of(cli):
    return [line.split()[0] for line in section(help_text(cli), "Subcommands:") if re.match(r"^  \S", line)]


def options_of(cli, command):
    options = set()
    for line in section(help_text(cli, command), "Options:"):
        if re.match(r"^  -", line):
            options.update(o for o in line.split()[0].split(",") if o.startswith("--"))
    return options


def man_sections(page):
    """Command name -> the text of its .SS section."""
    sections, name = {}, None
    for line in page.splitlines():
        if line.startswith((".SS", ".SH")):
            # A hyphen in a name is written \- in a manual page.
            name = line.split()[1].replace("\\-", "-") if line.startswith(".SS") else None
            if name:
                sections[name] = ""
        elif name:
            sections[name] += line + "\n"
    return sections


def main():
    cli, man_path, bash_path, zsh_path = sys.argv[1:5]
    man = man_sections(open(man_path).read())
    bash = open(bash_path).read()
    zsh = open(zsh_path).read()
    bash_options = dict(re.findall(r'^\s+\[(\w[\w-]*)\]="([^"]*)"', bash.split("_tamborillo_cli_positionals")[0], re.M))
    bash_positionals = dict(re.findall(r'^\s+\[(\w[\w-]*)\]="([^"]*)"',
                                       bash.split("_tamborillo_cli_positionals")[1].split("_tamborillo_cli_values")[0], re.M))
    zsh_list = re.search(r"commands=\((.*?)\n\s*\)", zsh, re.S)
    zsh_commands = set(re.findall(r"^\s+'([\w-]+):", zsh_list.group(1), re.M)) if zsh_list else set()

    missing = []
    commands = commands_of(cli)
    if not commands:
        missing.append("tamborillo-cli --help lists no commands")
    for command in commands:
        options = options_of(cli, command)
        if command not in man:
            missing.append(f"{man_path}: no .SS section for the command {command}")
        else:
            missing += [f"{man_path}: {command} does not name {o}" for o in sorted(options - {"--help"})
                        if o.replace("-", r"\-") not in man[command]]
        if command not in bash_options:
            missing.append(f"{bash_path}: no options entry for {command}")
        else:
            listed = set(bash_options[command].split())
            missing += [f"{bash_path}: {command} lacks {o}" for o in sorted(options - listed)]
            missing += [f"{bash_path}: {command} offers {o}, which it does not take" for o in sorted(listed - options)]
        if command not in bash_positionals:
            missing.append(f"{bash_path}: no positionals entry for {command}")
        if command not in zsh_commands or not re.search(rf"^\s+{re.escape(command)}\)", zsh, re.M):
            missing.append(f"{zsh_path}: the command {command} is not described or has no case")
        # --help is offered for every command at once, as {-h,--help}.
        missing += [f"{zsh_path}: {o} of {command} is not offered" for o in sorted(options - {"--help"})
                    if o + "[" not in zsh]
    for name, where in ((set(man), man_path), (set(bash_options), bash_path), (zsh_commands, zsh_path)):
        missing += [f"{where}: {extra} is no command of tamborillo-cli" for extra in sorted(name - set(commands))]
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())

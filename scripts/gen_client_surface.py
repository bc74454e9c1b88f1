#!/usr/bin/env python3
"""Regenerates the client surface that the emulated client carries.

Reads the public lists of what one game client defines (the folder of
GlobalAPI.lua, WidgetAPI.lua, LuaEnum.lua, CVars.lua and Events.lua, or the
same files at a commit of a git repository) and writes the lists that the
program carries beside its bootstrap (client_surface_lists.txt, each list
headed by a line "[kind]"; the bootstrap's client_surface.lua describes them): global function names, widget methods per widget
type with the types it inherits, LE_ engine constants with their values, CVar
defaults with their flags, the client's events, its Enum table and its
Constants table. The
functions and enumerations of today's retail client that the newest public
lists lack are added from CURRENT_CLIENT_FUNCTIONS and CURRENT_CLIENT_ENUMS
below, with the answers and numbers of the live client.

    gen_client_surface.py --folder Resources --build "11.0.5 (57212)" OUT
    gen_client_surface.py --git-dir REPO.git --commit e27bca3 --build "11.0.5 (57212)" OUT

Python 3 standard library only.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FILES = ("GlobalAPI.lua", "WidgetAPI.lua", "LuaEnum.lua", "CVars.lua", "Events.lua")

# Functions of today's retail client (12.x) that the public lists, the newest
# of which are 11.0.5's, do not have, each with what the live client answers
# (a Lua expression list). Addons written for today's client call them at
# load; without an install nothing else says they exist or what they give.
CURRENT_CLIENT_FUNCTIONS = (
    # True only on the public test realms' clients; the addon's test-build
    # branch stays off, as on the live realms.
    ("IsPublicTestClient", "false"),
)

# Enumerations of today's retail client that the public lists lack, with the
# numbers of its published API documentation (12.0): C_EncodingUtil's, which
# came after 11.0.5, and those of the addon restrictions, the encounter
# timeline, custom aura buttons and the damage meter's sessions, which boss
# mods and meters index while they load. Enumerations whose fields still
# changed between 12.0 builds are left to the install's documentation.
CURRENT_CLIENT_ENUMS = (
    ("AddOnRestrictionState", (("Inactive", 0), ("Activating", 1), ("Active", 2))),
    ("AddOnRestrictionType", (("Combat", 0), ("Encounter", 1), ("ChallengeMode", 2), ("PvPMatch", 3), ("Map", 4))),
    ("Base64Variant", (("Standard", 0), ("StandardUrlSafe", 1))),
    ("CompressionLevel", (("Default", 0), ("OptimizeForSpeed", 1), ("OptimizeForSize", 2))),
    ("CompressionMethod", (("Deflate", 0), ("Zlib", 1), ("Gzip", 2))),
    ("CustomAuraButtonDispelTypeTextureStyle",
     (("Border", 0), ("BorderWithIcon", 1), ("Icon", 2), ("PreserveAsset", 3), ("CustomAsset", 4))),
    ("DamageMeterSessionType", (("Overall", 0), ("Current", 1), ("Expired", 2))),
    ("EncounterTimelineEventSource", (("Encounter", 0), ("Script", 1), ("EditMode", 2))),
    ("EncounterTimelineEventState", (("Active", 0), ("Paused", 1), ("Finished", 2), ("Canceled", 3))),
    ("EncounterTimelineIconSet",
     (("TankAlert", 1), ("HealerAlert", 2), ("DamageAlert", 3), ("Deadly", 4), ("Dispel", 5), ("Enrage", 6))),
)


def read_sources(args):
    texts = {}
    for name in FILES:
        if args.folder:
            with open(os.path.join(args.folder, name), encoding="utf-8") as f:
                texts[name] = f.read()
        else:
            texts[name] = subprocess.run(
                ["git", "--git-dir", args.git_dir, "show", f"{args.commit}:{args.prefix}{name}"],
                check=True, capture_output=True).stdout.decode("utf-8")
    return texts


def first_table(text, opener):
    """The lines of the top-level table that starts with `opener`, up to its closing brace."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(opener))
    end = next(i for i in range(start + 1, len(lines)) if lines[i] == "}")
    return lines[start + 1:end]


def global_functions(text):
    names = []
    for line in first_table(text, "local GlobalAPI"):
        m = re.fullmatch(r'\s*"([A-Za-z_][\w.]*)",?\s*', line)
        if m:
            names.append(m.group(1))
    return names


def widget_methods(text):
    types = {}
    current = None
    in_methods = False
    for line in first_table(text, "local WidgetAPI"):
        m = re.fullmatch(r"\t(\w+) = \{", line)
        if m:
            current = {"inherits": [], "methods": []}
            types[m.group(1)] = current
            in_methods = False
            continue
        m = re.fullmatch(r"\t\tinherits = \{(.*)\},", line)
        if m and current is not None:
            current["inherits"] = re.findall(r'"(\w+)"', m.group(1))
            continue
        if re.fullmatch(r"\t\tmethods = \{", line):
            in_methods = True
            continue
        if re.fullmatch(r"\t\t\},?", line):
            in_methods = False
            continue
        m = re.fullmatch(r'\t\t\t"(\w+)",?', line)
        if m and in_methods and current is not None:
            current["methods"].append(m.group(1))


    # The list names Region as its own parent; in the client a region is a
    # script region (anchors, size, visibility), as a frame is.
    for name, entry in types.items():
        if name in entry["inherits"]:
            entry["inherits"] = [p for p in entry["inherits"] if p != name]
            if name == "Region":
                entry["inherits"].insert(0, "ScriptRegion")
    return {name: (types[name]["inherits"], sorted(set(types[name]["methods"]))) for name in sorted(types)}


def engine_constants(text):
    constants = []
    for line in text.splitlines():
        m = re.fullmatch(r"((?:NUM_)?LE_[A-Z0-9_]+) = (-?\d+(?:\.\d+)?)\s*", line)
        if m:
            constants.append((m.group(1), m.group(2)))
    return constants


def enumerations(text):
    """The Enum table: each enumeration with its fields and their numbers, in
    the list's order. The list writes some 64-bit flags as quoted hex text;
    the client's values are numbers, so every value is carried in decimal."""
    enums = []
    current = None
    for line in first_table(text, "Enum = {"):
        m = re.fullmatch(r"\t(\w+) = \{", line)
        if m:
            current = (m.group(1), [])
            enums.append(current)
            continue
        m = re.fullmatch(r'\t\t(\w+) = "?(-?(?:0x[0-9A-Fa-f]+|\d+))"?,', line)
        if m and current is not None:
            current[1].append((m.group(1), int(m.group(2), 0)))
            continue
        if line != "\t},":
            sys.exit(f"LuaEnum.lua has an Enum line the generator does not read: {line!r}")
    return enums


def constant_tables(text):
    """The Constants table: each table of constants with its fields and their
    numbers, in the list's order."""
    tables = []
    current = None
    for line in first_table(text, "Constants = {"):
        m = re.fullmatch(r"\t(\w+) = \{", line)
        if m:
            current = (m.group(1), [])
            tables.append(current)
            continue
        m = re.fullmatch(r"\t\t(\w+) = (-?\d+(?:\.\d+)?),", line)
        if m and current is not None:
            current[1].append((m.group(1), m.group(2)))
            continue
        if line != "\t},":
            sys.exit(f"LuaEnum.lua has a Constants line the generator does not read: {line!r}")
    return tables


# A few CVars carry nil for their flags: they count as unset.
CVAR_LINE = re.compile(
    r'\s*\["((?:[^"\\]|\\.)+)"\] = \{"((?:[^"\\]|\\.)*)", (\d+), (true|false|nil), (true|false|nil), (true|false|nil),')


def cvars(text):
    rows = []
    lines = first_table(text, "local CVars")
    end = next(i for i, line in enumerate(lines) if line.startswith("\tcommand = {"))
    for line in lines[:end]:
        m = CVAR_LINE.match(line)
        if not m:
            continue
        name, default = m.group(1), m.group(2).encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
        flags = ("a" if m.group(4) == "true" else "") + ("c" if m.group(5) == "true" else "") \
            + ("s" if m.group(6) == "true" else "")
        rows.append((name, default, m.group(3), flags))
    return rows


def events(text):
    names = set()
    for line in first_table(text, "local Events"):
        m = re.fullmatch(r'\s*"([A-Z0-9_]+)",?\s*', line)
        if m:
            names.add(m.group(1))
    return sorted(names)


def section(kind, lines):
    for line in lines:
        # A line that opens with "[" would read as the next list's header.
        if line.startswith("["):
            sys.exit(f"A line of the {kind} list opens with '['; the data format cannot carry it.")
    # A line break opens and closes each list, so that every name sits
    # between two and a plain search for one finds whole names only.
    return f"[{kind}]\n" + "\n".join(lines) + "\n"


def render(build, texts):
    functions = global_functions(texts["GlobalAPI.lua"])
    widgets = widget_methods(texts["WidgetAPI.lua"])
    constants = engine_constants(texts["LuaEnum.lua"])
    enums = enumerations(texts["LuaEnum.lua"])
    consts = constant_tables(texts["LuaEnum.lua"])
    cvar_rows = cvars(texts["CVars.lua"])
    event_names = events(texts["Events.lua"])
    known = {name for name, _ in enums}
    enums = enums + [(name, list(fields)) for name, fields in CURRENT_CLIENT_ENUMS if name not in known]
    # One list in byte order: the host indexes a sorted list in one pass and
    # sorts any other at every start.
    functions = sorted(set(functions) | {name for name, _ in CURRENT_CLIENT_FUNCTIONS})
    for name, answer in CURRENT_CLIENT_FUNCTIONS:
        if "\t" in answer or "\n" in answer:
            sys.exit(f"The answer of '{name}' has a tab or a line break; the data format cannot carry it.")
    for name, default, _, _ in cvar_rows:
        if "\t" in name or "\t" in default or "\n" in default:
            sys.exit(f"CVar '{name}' has a tab or a line break in its default; the data format cannot carry it.")
    # One line of provenance, then the lists: the host reads every line after
    # it as a list's header or line.
    out = [
        f"# The {build} client's lists, generated by scripts/gen_client_surface.py: do not edit.\n",
        section("functions", functions),
        section("widgets", [" ".join([t + ":" + ",".join(i)] + m) for t, (i, m) in widgets.items()]),
        section("constants", [f"{n}={v}" for n, v in constants]),
        section("cvars", ["\t".join((r[0].lower(),) + r) for r in cvar_rows]),
        section("events", event_names),
        section("enums", [n + ":" + " ".join(f"{f}={v}" for f, v in fields) for n, fields in enums]),
        section("consts", [n + ":" + " ".join(f"{f}={v}" for f, v in fields) for n, fields in consts]),
        section("answers", [f"{n}\t{a}" for n, a in CURRENT_CLIENT_FUNCTIONS]),
    ]
    counts = (len(functions), sum(len(m) for _, m in widgets.values()), len(constants), len(cvar_rows), len(event_names),
              len(enums), len(consts))
    return "".join(out), counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--folder", help="folder holding the five list files")
    source.add_argument("--git-dir", help="git directory of a repository holding them")
    parser.add_argument("--commit", default="HEAD", help="commit to read with --git-dir")
    parser.add_argument("--prefix", default="Resources/", help="folder of the files inside the repository")
    parser.add_argument("--build", required=True, help='the client build the lists describe, e.g. "11.0.5 (57212)"')
    parser.add_argument("output", help="the data file to write")
    args = parser.parse_args()
    text, counts = render(args.build, read_sources(args))
    folder = os.path.dirname(os.path.abspath(args.output))
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".client_surface.")
    with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.chmod(tmp, 0o644)
    os.replace(tmp, args.output)
    print("functions %d, widget methods %d, engine constants %d, cvars %d, events %d, enums %d, constant tables %d"
          % counts)


if __name__ == "__main__":
    main()

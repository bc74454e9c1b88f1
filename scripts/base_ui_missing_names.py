#!/usr/bin/env python3
"""Lists the globals of Blizzard's start-up UI that the stand-in lacks.

Reads Blizzard's public UI source (the folder that holds Interface/), takes
every addon the retail client loads at start, in load order, and gathers
each global that the addons' Lua assigns at its top level (a line that
starts with `Name =` or `function Name(`) and each frame their XML names (a
named frame that is not a template, its named children and the named
children of the templates it inherits, `$parent` resolved) and each font
object it defines. Then runs
skv-app with Blizzard's UI off and no install on a probe workspace that
reads every such name from the global table, and prints the names that read
nil, by addon, and the templates that CreateFrame does not know.

    base_ui_missing_names.py --source /path/to/ui-src --app build/bin/skv-app

The names the stand-in leaves out on purpose are listed in the README
("The base of Blizzard's UI without it"). Python 3 standard library only.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_base_ui_data as gen  # noqa: E402

CLEARED = re.compile(r"^([A-Za-z_]\w*)\s*=\s*nil\s*;?\s*$", re.M)
TOP_LEVEL = re.compile(r"^(?:function\s+([A-Za-z_]\w*)\s*\(|([A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*)\s*=(?!=))", re.M)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the folder that holds Interface/")
    parser.add_argument("--app", required=True, help="the skv-app binary to ask")
    parser.add_argument("--names", help="write the gathered names here, one a line, and stop")
    args = parser.parse_args()

    addons = gen.startup_addons(args.source)
    globals_by_addon, templates = [], []
    seen, cleared = set(), set()
    for addon in addons:
        names = []
        for path in gen.base_files(args.source, (addon,)):
            with open(path, encoding="utf-8-sig", errors="replace") as f:
                text = gen.strip_comments(f.read())
            for m in TOP_LEVEL.finditer(text):
                for name in (m.group(1),) if m.group(1) else re.split(r"\s*,\s*", m.group(2)):
                    if name not in ("local", "return", "end", "if") and name not in seen:
                        seen.add(name)
                        names.append(name)
            # What the start-up code clears (the secure environment's names)
            # is not there for addons.
            for m in CLEARED.finditer(text):
                cleared.add(m.group(1))
        frames, virtual = gen.named_frames(args.source, (addon,))
        fonts = gen.font_names(args.source, (addon,))
        for name in frames + fonts:
            if name not in seen:
                seen.add(name)
                names.append(name)
        templates.extend(t for t in virtual if t not in templates and t not in fonts)
        globals_by_addon.append((addon, names))

    globals_by_addon = [(addon, [n for n in names if n not in cleared]) for addon, names in globals_by_addon]
    if args.names:
        with open(args.names, "w", encoding="utf-8") as f:
            for addon, names in globals_by_addon:
                for name in names:
                    f.write("%s\t%s\n" % (addon, name))
        return 0

    missing_globals, missing_templates, unloaded = probe(args.app, globals_by_addon, templates, addons)
    total = sum(len(names) for _, names in globals_by_addon)
    print("%d addons load at start; %d globals, %d templates" % (len(addons), total, len(templates)))
    by_addon = {}
    for addon, names in globals_by_addon:
        for name in names:
            if name in missing_globals:
                by_addon.setdefault(addon, []).append(name)
    for addon, _ in globals_by_addon:
        if addon in by_addon:
            print("%s: %d missing: %s" % (addon, len(by_addon[addon]), " ".join(by_addon[addon])))
    print("globals missing: %d of %d" % (len(missing_globals), total))
    print("templates missing: %d of %d%s" % (len(missing_templates), len(templates),
                                             (": " + " ".join(missing_templates)) if missing_templates else ""))
    print("addons not loaded: %d of %d%s" % (len(unloaded), len(addons),
                                            (": " + " ".join(unloaded)) if unloaded else ""))
    return 0


def lua_list(names):
    return "{" + ",".join('"%s"' % n for n in names) + "}"


def probe(app, globals_by_addon, templates, addons):
    """The globals that read nil, the templates CreateFrame refuses and the addons not loaded."""
    names = [name for _, group in globals_by_addon for name in group]
    with tempfile.TemporaryDirectory(prefix="skv-missing-") as work:
        folder = os.path.join(work, "Probe", "Probe")
        os.makedirs(os.path.join(folder, "skv_tests"))
        with open(os.path.join(folder, "Probe.toc"), "w") as f:
            f.write("## Interface: 110005\n## Title: Probe\nProbe.lua\n")
        with open(os.path.join(folder, "Probe.lua"), "w") as f:
            f.write("\n")
        # One test a slice, so no failure text grows too long to print whole.
        with open(os.path.join(folder, "skv_tests", "probe.lua"), "w") as f:
            for start in range(0, len(names), 150):
                f.write('C_SKV.RegisterTest("globals %d", function()\n'
                        '  local missing = {}\n'
                        '  for _, name in ipairs(%s) do if _G[name] == nil then missing[#missing + 1] = name end end\n'
                        '  if #missing > 0 then error("MISSING " .. table.concat(missing, " "), 0) end\n'
                        'end)\n' % (start, lua_list(names[start:start + 150])))
            for start in range(0, len(templates), 150):
                f.write('C_SKV.RegisterTest("templates %d", function()\n'
                        '  local missing = {}\n'
                        '  for _, name in ipairs(%s) do\n'
                        '    if not C_XMLUtil.GetTemplateInfo(name) and not __SKV_TEMPLATES[name] then missing[#missing + 1] = name end\n'
                        '  end\n'
                        '  if #missing > 0 then error("TEMPLATES " .. table.concat(missing, " "), 0) end\n'
                        'end)\n' % (start, lua_list(templates[start:start + 150])))
            f.write('C_SKV.RegisterTest("addons", function()\n'
                    '  local missing = {}\n'
                    '  for _, name in ipairs(%s) do\n'
                    '    if not C_AddOns.IsAddOnLoaded(name) then missing[#missing + 1] = name end\n'
                    '  end\n'
                    '  if #missing > 0 then error("UNLOADED " .. table.concat(missing, " "), 0) end\n'
                    'end)\n' % lua_list(addons))
        env = dict(os.environ, SKV_SANDBOX_DIR=os.path.join(work, "data"))
        run = subprocess.run([app, "--run-tests", "--workspace", os.path.join(work, "Probe")],
                             env=env, capture_output=True, text=True)
    output = run.stdout + run.stderr
    found = {"MISSING": [], "TEMPLATES": [], "UNLOADED": []}
    for line in output.splitlines():
        m = re.search(r"FAIL: .* -> (MISSING|TEMPLATES|UNLOADED) (.*)$", line)
        if m:
            found[m.group(1)].extend(m.group(2).split())
    if "passed" not in output:
        sys.exit("skv-app ran no probe:\n" + output)
    return set(found["MISSING"]), found["TEMPLATES"], found["UNLOADED"]


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Regenerates the base UI data that the stand-in for Blizzard's UI carries.

Reads Blizzard's public UI source (the folder that holds Interface/) and
writes the bootstrap data file of the values that the client's always-loaded
shared and frame code defines before any addon runs: the constants written as
plain numbers, texts and booleans (and sums and products of those), and the
tables written wholly as such literals (sound kits, class icon coordinates,
debuff type colours and their like). Only values are taken: an assignment
whose value needs code to run (a call, a global string, an enumeration) is
left out, and the stand-in writes what it needs of those itself.

    gen_base_ui_data.py --source /path/to/ui-src --build "11.0.5 (57171)" OUT

Python 3 standard library only.
"""
import argparse
import ast
import operator
import os
import re
import xml.etree.ElementTree as ET

# The addons the client loads at start before any other: the shared code
# and the frame code every game session has.
BASE_ADDONS = (
    "Blizzard_SharedXMLBase", "Blizzard_SharedXML", "Blizzard_SharedXMLGame", "Blizzard_FrameXMLBase",
    "Blizzard_FrameXML", "Blizzard_FrameXMLUtil", "Blizzard_UIParent", "Blizzard_ObjectAPI",
    "Blizzard_UIPanels_Game", "Blizzard_ChatFrameBase", "Blizzard_UnitFrame", "Blizzard_ActionBar",
    "Blizzard_Minimap", "Blizzard_Menu", "Blizzard_GameTooltip",
)
# The panels and frames of the game session that addons anchor to, hook and
# test for, though their code is not the base's: only their top-level frames
# are taken, as names, types, parents, sizes and visibility.
FRAME_ADDONS = BASE_ADDONS + (
    "Blizzard_WorldMap", "Blizzard_ObjectiveTracker", "Blizzard_FriendsFrame", "Blizzard_MailFrame",
    "Blizzard_GroupFinder", "Blizzard_NamePlates", "Blizzard_PVPMatch", "Blizzard_ChatFrame", "Blizzard_BuffFrame",
    "Blizzard_RaidFrame", "Blizzard_ReportFrame", "Blizzard_GameMenu", "Blizzard_UIWidgets", "Blizzard_ActionBarController",
    "Blizzard_QueueStatusFrame", "Blizzard_MicroMenu", "Blizzard_StaticPopup", "Blizzard_UIPanelManager",
    "Blizzard_UIParentPanelManager", "Blizzard_MirrorTimer", "Blizzard_DurabilityFrame", "Blizzard_CastingBar",
    "Blizzard_ArenaUI", "Blizzard_PartyFrame", "Blizzard_CompactRaidFrames", "Blizzard_TokenUI",
)
FRAME_TYPES = ("Frame", "Button", "CheckButton", "EditBox", "ScrollFrame", "StatusBar", "Slider", "GameTooltip",
               "MessageFrame", "ScrollingMessageFrame", "Cooldown", "Model", "PlayerModel", "ModelScene",
               "DropdownButton", "EventFrame", "EventButton", "Minimap", "SimpleHTML", "ColorSelect")
# Folders of the other game flavours and of the login screen.
OTHER_FLAVOURS = re.compile(r"(^|/)(Classic|Vanilla|TBC|Wrath|Cata|Mists|Glue|WoWLabs|Plunderstorm)(/|$)", re.I)

NAME = r"[A-Za-z_]\w*"
STRING = r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
NUMBER = r"-?(?:0[xX][0-9a-fA-F]+|\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)"
TOKEN = re.compile(r"\s*(?:(%s)|(%s)|(%s)|(\[\[.*?\]\])|(.))" % (STRING, NUMBER, NAME), re.S)


def toc_path(folder, addon):
    for suffix in ("_Mainline", "_Standard", ""):
        path = os.path.join(folder, addon + suffix + ".toc")
        if os.path.exists(path):
            return path
    return None


def xml_files(path, out, seen):
    """The files an XML file loads (its Script and Include files), in order, after itself."""
    out.append(path)
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError):
        return
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag in ("Script", "Include") and element.get("file"):
            listed_file(os.path.dirname(path), element.get("file"), out, seen)


def listed_file(folder, name, out, seen):
    path = os.path.normpath(os.path.join(folder, name.replace("\\", "/")))
    if path in seen or not os.path.exists(path):
        return
    seen.add(path)
    if path.endswith(".xml"):
        xml_files(path, out, seen)
    elif path.endswith(".lua"):
        out.append(path)


def base_files(source, addons=BASE_ADDONS, ext=".lua"):
    """The addons' files of one kind in the order their .toc files load them."""
    root = os.path.join(source, "Interface", "AddOns")
    out, seen = [], set()
    for addon in addons:
        folder = os.path.join(root, addon)
        toc = toc_path(folder, addon)
        if toc is None:
            continue
        with open(toc, encoding="utf-8-sig", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                name = line.split()[0]
                if OTHER_FLAVOURS.search(name.replace("\\", "/")):
                    continue
                listed_file(folder, name, out, seen)
    return [path for path in out if path.endswith(ext)]


def strip_comments(text):
    text = re.sub(r"--\[(=*)\[.*?\]\1\]", "", text, flags=re.S)
    out = []
    for line in text.splitlines():
        # A line comment starts at the first "--" outside a string.
        pos, quote = 0, None
        while pos < len(line):
            c = line[pos]
            if quote:
                if c == "\\":
                    pos += 1
                elif c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
            elif line.startswith("--", pos):
                line = line[:pos]
                break
            pos += 1
        out.append(line)
    return "\n".join(out)


class NotLiteral(Exception):
    pass


def tokens(text):
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            break
        pos = m.end()
        if m.group(1):
            yield ("string", m.group(1))
        elif m.group(2):
            yield ("number", m.group(2))
        elif m.group(3):
            yield ("name", m.group(3))
        elif m.group(4):
            raise NotLiteral()
        elif m.group(5):
            yield ("op", m.group(5))


ARITHMETIC = {ast.Add: operator.add, ast.Sub: operator.sub, ast.Mult: operator.mul, ast.Div: operator.truediv}


def number_text(value):
    if isinstance(value, float) and value.is_integer() and abs(value) < 2 ** 53:
        return str(int(value))
    return repr(value)


def evaluate_sum(expression, known):
    """A sum or product of numbers and known number constants, as Lua text."""
    try:
        tree = ast.parse(expression.strip(), mode="eval").body
    except SyntaxError:
        raise NotLiteral()

    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)) and not isinstance(node.value, bool):
            return node.value
        if isinstance(node, ast.Name) and node.id in known and re.fullmatch(NUMBER, known[node.id]):
            return float(known[node.id]) if "." in known[node.id] else int(known[node.id], 0)
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -value(node.operand)
        if isinstance(node, ast.BinOp) and type(node.op) in ARITHMETIC:
            return ARITHMETIC[type(node.op)](value(node.left), value(node.right))
        raise NotLiteral()

    return number_text(value(tree))


def literal_value(toks, i):
    """The Lua text of the literal value at toks[i] and the index after it."""
    kind, text = toks[i]
    if kind == "number" and i + 2 < len(toks) and toks[i + 1][0] == "op" and toks[i + 1][1] in "+-*/" \
            and toks[i + 2][0] == "number":
        return evaluate_sum(text + toks[i + 1][1] + toks[i + 2][1], {}), i + 3
    if kind in ("string", "number"):
        return text, i + 1
    if kind == "name" and text in ("true", "false"):
        return text, i + 1
    if kind == "op" and text == "-" and i + 1 < len(toks) and toks[i + 1][0] == "number":
        return "-" + toks[i + 1][1], i + 2
    if kind == "op" and text == "{":
        return literal_table(toks, i + 1)
    raise NotLiteral()


def skip_value(toks, i):
    """The index after the value at toks[i], whatever it is, up to the next field."""
    depth = 0
    while i < len(toks):
        kind, text = toks[i]
        if kind == "op" and text in "{([":
            depth += 1
        elif kind == "op" and text in "})]":
            if depth == 0:
                return i
            depth -= 1
        elif kind == "op" and text in ",;" and depth == 0:
            return i
        i += 1
    raise NotLiteral()


def literal_table(toks, i):
    """A table constructor; a keyed field whose key or value needs code is left out."""
    fields = []
    while True:
        if i >= len(toks):
            raise NotLiteral()
        kind, text = toks[i]
        if kind == "op" and text == "}":
            return "{" + ", ".join(fields) + "}", i + 1
        if kind == "name" and i + 1 < len(toks) and toks[i + 1] == ("op", "=") and text not in ("true", "false"):
            try:
                value, i = literal_value(toks, i + 2)
                fields.append("%s = %s" % (text, value))
            except NotLiteral:
                i = skip_value(toks, i + 2)
        elif kind == "op" and text == "[":
            close = skip_value(toks, i + 1)
            try:
                key, after = literal_value(toks, i + 1)
                if key.startswith("{") or after != close or toks[close + 1] != ("op", "="):
                    raise NotLiteral()
                value, i = literal_value(toks, close + 2)
                fields.append("[%s] = %s" % (key, value))
            except (NotLiteral, IndexError):
                i = skip_value(toks, close + 2)
        else:
            value, i = literal_value(toks, i)
            fields.append(value)
        if i < len(toks) and toks[i][0] == "op" and toks[i][1] in ",;":
            i += 1


def table_text(text, start):
    """The source of the table constructor that opens at text[start]."""
    depth, pos, quote = 0, start, None
    while pos < len(text):
        c = text[pos]
        if quote:
            if c == "\\":
                pos += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return text[start:pos + 1]
        pos += 1
    raise NotLiteral()


def parse_literal(source):
    toks = list(tokens(source))
    value, end = literal_value(toks, 0)
    if end != len(toks):
        raise NotLiteral()
    return value


ASSIGNMENT = re.compile(r"^(%s)\s*=(?!=)\s*" % NAME, re.M)
FIELD = re.compile(r"^(%s)(?:\.(%s)|\[(%s|%s)\])\s*=(?!=)\s*" % (NAME, NAME, STRING, NUMBER), re.M)
ALIAS = re.compile(r"(%s)\[(%s|%s)\]\s*;?\s*$" % (NAME, STRING, NUMBER))


# The project constants, the engine's LE_ values and the enumerations are
# the engine's and the install's to give, never this file's.
ENGINE_NAMES = re.compile(r"^(WOW_PROJECT_|LE_|NUM_LE_)")
CODE_TABLE = re.compile(r"^(?:function\s+(%s)[.:]|(%s)\.%s\s*=\s*function\b)" % (NAME, NAME, NAME), re.M)


def collect(source):
    constants, tables, order = {}, {}, []
    fields, code_tables, aliases = {}, set(), []
    texts = []
    for path in base_files(source):
        with open(path, encoding="utf-8-sig", errors="replace") as f:
            text = strip_comments(f.read())
        texts.append(text)
        for m in CODE_TABLE.finditer(text):
            code_tables.add(m.group(1) or m.group(2))
    for text in texts:
        for m in ASSIGNMENT.finditer(text):
            name, rest = m.group(1), m.end()
            if name in constants or name in tables or ENGINE_NAMES.match(name):
                continue
            if text.startswith("{", rest):
                try:
                    body = table_text(text, rest)
                    value = parse_literal(body)
                except NotLiteral:
                    continue
                tables[name] = value
                order.append(name)
                continue
            line = text[rest:text.find("\n", rest) if "\n" in text[rest:] else len(text)].strip().rstrip(";").strip()
            if not re.fullmatch(r"[A-Z][A-Z0-9_]*", name):
                continue
            try:
                value = parse_literal(line)
            except NotLiteral:
                try:
                    value = evaluate_sum(line, constants)
                except (NotLiteral, ZeroDivisionError, OverflowError, RecursionError):
                    continue
            constants[name] = value
            order.append(name)
        for m in FIELD.finditer(text):
            name, rest = m.group(1), m.end()
            key = m.group(2) if m.group(2) else "[%s]" % m.group(3)
            if text.startswith("{", rest):
                try:
                    value = parse_literal(table_text(text, rest))
                except NotLiteral:
                    continue
            else:
                line = text[rest:text.find("\n", rest) if "\n" in text[rest:] else len(text)].strip()
                alias = ALIAS.fullmatch(line)
                if alias and alias.group(1) == name:
                    aliases.append((name, key, alias.group(2)))
                    continue
                try:
                    value = parse_literal(line.rstrip(";").strip())
                except NotLiteral:
                    continue
            fields.setdefault(name, []).append((key, value))
    # Tables written empty and filled field by field (DebuffTypeColor).
    for name, entries in fields.items():
        if tables.get(name) != "{}":
            continue
        tables[name] = "{" + ", ".join("%s = %s" % e for e in entries) + "}"
    # An empty table, a mixin and a table that gets functions are filled by
    # code: the stand-in writes those itself or leaves them out.
    order = [n for n in order if n in constants or (tables.get(n, "{}") != "{}" and not n.endswith("Mixin")
                                                     and n not in code_tables)]
    # One entry of a table that is another of its entries (PowerBarColor[0]
    # is PowerBarColor["MANA"]).
    aliases = [a for a in aliases if a[0] in order and a[0] in tables]
    return constants, tables, order, aliases


def number_or_zero(text):
    return text if re.fullmatch(NUMBER, text or "") else "0"


def quoted(text):
    return '"%s"' % text


def size_of(element):
    width = height = None
    for child in element:
        if child.tag.split("}")[-1] == "Size":
            width, height = child.get("x"), child.get("y")
            for dim in child:
                if dim.tag.split("}")[-1] == "AbsDimension":
                    width, height = dim.get("x", width), dim.get("y", height)
    return width, height


def top_level_frames(source):
    """(name, type, parent, shown, strata, width, height) of the named top-level frames.

    A frame's visibility, strata and size come from its own attributes, else
    from the first of its templates (and theirs) that gives them."""
    files = base_files(source, FRAME_ADDONS, ".xml")
    roots = []
    for path in files:
        try:
            roots.append(ET.parse(path).getroot())
        except ET.ParseError:
            continue
    templates = {}
    for root in roots:
        for element in root.iter():
            if element.get("virtual") == "true" and element.get("name"):
                templates.setdefault(element.get("name"), element)

    def inherited(element, read, depth=0):
        value = read(element)
        if value is not None or depth > 8:
            return value
        for name in (element.get("inherits") or "").split(","):
            template = templates.get(name.strip())
            if template is not None:
                value = inherited(template, read, depth + 1)
                if value is not None:
                    return value
        return None

    frames, seen = [], set()
    for root in roots:
        for element in root:
            tag = element.tag.split("}")[-1]
            name = element.get("name", "")
            if tag not in FRAME_TYPES or not re.fullmatch(r"[A-Za-z_]\w*", name) or name in seen:
                continue
            if element.get("virtual") == "true" or element.get("intrinsic") == "true":
                continue
            seen.add(name)
            hidden = inherited(element, lambda e: e.get("hidden"))
            strata = inherited(element, lambda e: e.get("frameStrata"))
            width = inherited(element, lambda e: size_of(e)[0])
            height = inherited(element, lambda e: size_of(e)[1])
            frames.append((name, tag, element.get("parent", ""), hidden != "true", strata or "", width, height))
    return frames


HEADER = """\
-- Generated by scripts/gen_base_ui_data.py from Blizzard's public {build} UI
-- source: do not edit. The values that the client's always-loaded shared and
-- frame code defines before any addon runs, written there as plain literals:
-- constants (NAME = value), the tables built of literals (a field that needs
-- code is left out) and the entries of a table that are another of its
-- entries ({{ table, key, the other key }}); and the top-level frames of the
-- session's panels ({{ name, type, parent, shown, strata, width, height }}).
-- The base UI section sets each one that is still undefined when it runs.
__SKV_BASE_UI_DATA = {{
  build = "{build}",
"""


def write(out, build, constants, tables, order, aliases, frames):
    lines = [HEADER.format(build=build)]
    lines.append("  constants = {\n")
    for name in order:
        if name in constants:
            lines.append("    %s = %s,\n" % (name, constants[name]))
    lines.append("  },\n  tables = {\n")
    for name in order:
        if name in tables:
            lines.append("    %s = %s,\n" % (name, tables[name]))
    lines.append("  },\n  aliases = {\n")
    for name, key, source in aliases:
        key = key[1:-1] if key.startswith("[") else '"%s"' % key
        lines.append("    { %s, %s, %s },\n" % (quoted(name), key, source))
    lines.append("  },\n  frames = {\n")
    for name, tag, parent, shown, strata, width, height in frames:
        lines.append('    { "%s", "%s", "%s", %s, "%s", %s, %s },\n' % (
            name, tag, parent, "true" if shown else "false", strata, number_or_zero(width), number_or_zero(height)))
    lines.append("  },\n}\n")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(lines))
    os.replace(tmp, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the folder that holds Interface/")
    parser.add_argument("--build", required=True, help='the client build, e.g. "11.0.5 (57171)"')
    parser.add_argument("out")
    args = parser.parse_args()
    constants, tables, order, aliases = collect(args.source)
    frames = top_level_frames(args.source)
    write(args.out, args.build, constants, tables, order, aliases, frames)
    print("%d constants, %d tables, %d frames" % (len(constants), len([n for n in order if n in tables]), len(frames)))


if __name__ == "__main__":
    main()

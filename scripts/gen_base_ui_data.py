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


def xml_files(path, out, seen, addon_folder):
    """The files an XML file loads (its Script and Include files), in order, after itself."""
    out.append(path)
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError):
        return
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag in ("Script", "Include") and element.get("file"):
            listed_file(os.path.dirname(path), element.get("file"), out, seen, addon_folder)


def listed_file(folder, name, out, seen, addon_folder=None):
    """A listed file, relative to the folder of the file that lists it, else
    (as the client also reads it) to the addon's folder."""
    name = name.replace("\\", "/")
    path = os.path.normpath(os.path.join(folder, name))
    if not os.path.exists(path) and addon_folder is not None:
        path = os.path.normpath(os.path.join(addon_folder, name))
    if path in seen or not os.path.exists(path):
        return
    seen.add(path)
    if path.endswith(".xml"):
        xml_files(path, out, seen, addon_folder or folder)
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
                listed_file(folder, name, out, seen, folder)
    return [path for path in out if path.endswith(ext)]


def toc_fields(path):
    fields = {}
    with open(path, encoding="utf-8-sig", errors="replace") as f:
        for line in f:
            m = re.match(r"##\s*([\w-]+)\s*:\s*(.*?)\s*$", line)
            if m:
                fields[m.group(1)] = m.group(2)
    return fields


def game_types(text):
    return {word.strip().lower() for word in (text or "").split(",") if word.strip()}


def startup_addons(source):
    """The addons the retail client loads at start, in load order: those whose
    .toc allows the game (not the login screen alone) and the mainline client
    and don't load on demand, and the ones they depend on, which load with
    them even when they load on demand; the ones marked to load first go
    first, and each after the addons it depends on, else in folder order."""
    root = os.path.join(source, "Interface", "AddOns")
    entries = {}
    for folder in sorted(os.listdir(root), key=str.lower):
        toc = toc_path(os.path.join(root, folder), folder)
        if toc is None:
            continue
        fields = toc_fields(toc)
        if fields.get("AllowLoad", "").lower() == "glue":
            continue
        if fields.get("OnlyBetaAndPTR", "0") == "1":
            continue
        allowed = game_types(fields.get("AllowLoadGameType"))
        if allowed and not allowed & {"mainline", "standard"}:
            continue
        if game_types(fields.get("ExcludeLoadGameType")) & {"mainline", "standard"}:
            continue
        deps = [d.strip() for key in ("Dependencies", "RequiredDep", "RequiredDeps", "Dep", "Deps")
                for d in fields.get(key, "").split(",") if d.strip()]
        entries[folder] = (fields.get("LoadFirst", "0") == "1", deps, fields.get("LoadOnDemand", "0") == "1")
    order, placed = [], set()

    def place(name, depth=0):
        if name in placed or name not in entries or depth > 32:
            return
        placed.add(name)
        for dep in entries[name][1]:
            place(dep, depth + 1)
        order.append(name)

    roots = [n for n in entries if not entries[n][2]]
    for name in [n for n in roots if entries[n][0]] + [n for n in roots if not entries[n][0]]:
        place(name)
    return order


def xml_roots_in_files(source, addons):
    """(file, root) of the addons' XML files that parse, in file order, the
    file named from the AddOns folder."""
    folder = os.path.join(source, "Interface", "AddOns")
    roots = []
    for path in base_files(source, addons, ".xml"):
        try:
            roots.append((os.path.relpath(path, folder).replace(os.sep, "/"), ET.parse(path).getroot()))
        except ET.ParseError:
            continue
    return roots


def xml_roots(source, addons):
    """The root elements of the addons' XML files that parse, in file order."""
    return [root for _, root in xml_roots_in_files(source, addons)]


def xml_roots_and_templates(source, addons):
    """The root elements of the addons' XML files that parse, in file order,
    and their templates (virtual elements) by name, the first of a name
    winning."""
    roots = xml_roots(source, addons)
    templates = {}
    for root in roots:
        for element in root.iter():
            if element.get("virtual") == "true" and element.get("name"):
                templates.setdefault(element.get("name"), element)
    return roots, templates


def named_frames(source, addons):
    """The global names the addons' XML gives frames, in file order, and the
    names of their templates: a named frame that is not a template, with its
    named children and the named children of the templates it inherits
    (`$parent` and `$Parent` replaced by the parent's name)."""
    roots, templates = xml_roots_and_templates(source, addons)
    for root in roots:
        for element in root.iter():
            if element.get("intrinsic") == "true" and element.get("name"):
                INTRINSIC_TAGS.add(element.get("name"))
    for name in list(templates):
        if name not in TEMPLATE_NAMES_SEEN:
            TEMPLATE_NAMES_SEEN[name] = templates[name]
    names, seen = [], set()

    def children(element, parent_name, depth):
        if depth > 12:
            return
        for name in (element.get("inherits") or "").split(","):
            template = TEMPLATE_NAMES_SEEN.get(name.strip())
            if template is not None:
                children(template, parent_name, depth + 1)
        for child in element:
            tag = child.tag.split("}")[-1]
            if tag in ("Frames", "ScrollChild"):
                children(child, parent_name, depth)
            elif tag in FRAME_TYPES or tag in INTRINSIC_TAGS:
                visit(child, parent_name, depth + 1)

    def visit(element, parent_name, depth):
        name = element.get("name") or ""
        if parent_name is not None:
            name = re.sub(r"\$[pP]arent", parent_name, name)
        if re.fullmatch(r"[A-Za-z_]\w*", name) and name not in seen:
            seen.add(name)
            names.append(name)
        children(element, name if name else (parent_name or ""), depth)

    for root in roots:
        for element in root:
            tag = element.tag.split("}")[-1]
            if tag not in FRAME_TYPES and tag not in INTRINSIC_TAGS:
                continue
            if element.get("virtual") == "true" or element.get("intrinsic") == "true":
                continue
            if "$" in (element.get("name") or ""):
                continue
            visit(element, None, 0)
    virtual = [name for root in roots for name in
               (e.get("name") for e in root.iter() if e.get("virtual") == "true" and e.get("name"))
               if "$" not in name]
    return names, virtual


def font_names(source, addons):
    """The names of the fonts and font families the addons' XML defines at a
    file's top level: font objects, which are globals, not templates."""
    names = []
    for root in xml_roots(source, addons):
        for element in root:
            tag = element.tag.split("}")[-1] if isinstance(element.tag, str) else ""
            name = element.get("name") or ""
            if tag in ("Font", "FontFamily") and re.fullmatch(NAME, name) and name not in names:
                names.append(name)
    return names


# Every template the gathered files define, kept across calls: an addon's
# frames inherit the templates of the addons loaded before it.
TEMPLATE_NAMES_SEEN = {}
# The element names that intrinsic frames define (ItemButton, ContainedAlertFrame …).
INTRINSIC_TAGS = {"ItemButton", "ContainedAlertFrame", "DropdownButton", "EventFrame", "EventButton",
                  "CinematicModel", "DressUpModel", "TabardModel", "Browser", "MovieFrame", "OffScreenFrame",
                  "UnitPositionFrame", "ArchaeologyDigSiteFrame", "QuestPOIFrame", "ScenarioPOIFrame", "FogOfWarFrame"}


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
    roots, templates = xml_roots_and_templates(source, FRAME_ADDONS)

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


# The regions a frame's XML names outside its layers: a button's and a
# slider's parts and the like.
REGION_TAGS = {"Texture", "FontString", "MaskTexture", "Line"}
PART_TAGS = {"ButtonText", "NormalTexture", "PushedTexture", "DisabledTexture", "HighlightTexture", "CheckedTexture",
             "DisabledCheckedTexture", "ThumbTexture", "BarTexture", "ColorWheelTexture", "ColorWheelThumbTexture",
             "ColorValueTexture", "ColorValueThumbTexture", "ColorAlphaTexture", "ColorAlphaThumbTexture",
             "FontString"}


def startup_frames(source, addons, elements=None, regions=None):
    """(name, type, parent, shown, strata, width, height, mixins, keys) of
    every frame the addons' XML names: the frames that are not templates at
    any depth, and the named children of the templates they inherit,
    `$parent` resolved. A nested frame's parent is the nearest named frame
    around it; an intrinsic frame type is its base type. `elements` gets
    (file, element) of each frame at a file's top level (and of each action
    button the bars' code makes) by name, which building makes the frames
    within it; `regions` gets (name, frame) of each region the XML names
    and the nearest named frame that makes it."""
    files = xml_roots_in_files(source, addons)
    roots = [root for _, root in files]
    elements = {} if elements is None else elements
    regions = [] if regions is None else regions
    region_seen = set()
    templates, intrinsic = {}, {}
    for root in roots:
        for element in root.iter():
            name = element.get("name")
            if not name:
                continue
            if element.get("intrinsic") == "true":
                intrinsic.setdefault(name, element.tag.split("}")[-1])
            elif element.get("virtual") == "true":
                templates.setdefault(name, element)

    def base_type(tag, depth=0):
        while tag in intrinsic and tag not in FRAME_TYPES and depth < 8:
            tag, depth = intrinsic[tag], depth + 1
        return tag if tag in FRAME_TYPES else "Frame"

    def is_frame(tag):
        return tag in FRAME_TYPES or tag in intrinsic

    rows, seen = [], set()

    def inherited_elements(element, depth=0):
        yield element
        if depth > 8:
            return
        for name in (element.get("inherits") or "").split(","):
            template = templates.get(name.strip())
            if template is not None:
                yield from inherited_elements(template, depth + 1)

    def mixins_of(element):
        out = []
        for e in inherited_elements(element):
            for mixin in re.split(r"\s*,\s*", (e.get("mixin") or "") + "," + (e.get("secureMixin") or "")):
                if re.fullmatch(NAME, mixin) and mixin not in out:
                    out.append(mixin)
        return ",".join(out)

    def keyed_children(element, own_name):
        """The frame children its XML and templates give a parentKey: key=type
        for an anonymous one, key=@name for a named one."""
        out = []
        for e in inherited_elements(element):
            for frames in e:
                if frames.tag.split("}")[-1] != "Frames":
                    continue
                for child in frames:
                    tag = child.tag.split("}")[-1]
                    key = child.get("parentKey")
                    if not is_frame(tag) or not key or not re.fullmatch(NAME, key) \
                            or any(k.startswith(key + "=") for k in out):
                        continue
                    child_name = re.sub(r"\$[pP]arent", own_name, child.get("name") or "")
                    if re.fullmatch(NAME, child_name):
                        out.append("%s=@%s" % (key, child_name))
                    elif not child_name:
                        out.append("%s=%s" % (key, base_type(tag)))
        return ",".join(out)

    def children(element, parent_name, depth, visited):
        if depth > 12:
            return
        for name in (element.get("inherits") or "").split(","):
            name = name.strip()
            template = templates.get(name)
            if template is not None and name not in visited:
                children(template, parent_name, depth + 1, visited | {name})
        for child in element:
            tag = child.tag.split("}")[-1]
            if tag in ("Frames", "ScrollChild"):
                children(child, parent_name, depth, visited)
            elif is_frame(tag):
                visit(child, tag, parent_name, depth + 1, visited)

    def visit(element, tag, parent_name, depth, visited):
        name = element.get("name") or ""
        if parent_name is not None:
            name = re.sub(r"\$[pP]arent", parent_name, name)
        if "$" in name or not re.fullmatch(r"[A-Za-z_]\w*", name):
            name = ""
        if name and name not in seen:
            seen.add(name)
            width, height = size_of(element)
            parent = element.get("parent", "") if parent_name is None else parent_name
            rows.append((name, base_type(tag), parent, element.get("hidden") != "true",
                         element.get("frameStrata") or "", width, height, mixins_of(element), keyed_children(element, name)))
        if name or parent_name:
            named_regions(element, name or parent_name)
        children(element, name or parent_name, depth, visited)

    def named_regions(element, maker):
        for e in inherited_elements(element):
            for part in e:
                tag = part.tag.split("}")[-1] if isinstance(part.tag, str) else ""
                found = [part] if tag in PART_TAGS else []
                if tag == "Layers":
                    found = [region for layer in part for region in layer
                             if isinstance(region.tag, str) and region.tag.split("}")[-1] in REGION_TAGS]
                for region in found:
                    region_name = re.sub(r"\$[pP]arent", maker, region.get("name") or "")
                    if region.get("virtual") != "true" and re.fullmatch(NAME, region_name) \
                            and region_name not in region_seen:
                        region_seen.add(region_name)
                        regions.append((region_name, maker))

    for file, root in files:
        for element in root:
            tag = element.tag.split("}")[-1]
            if not is_frame(tag) or element.get("virtual") == "true" or element.get("intrinsic") == "true":
                continue
            if "$" in (element.get("name") or ""):
                continue
            if re.fullmatch(NAME, element.get("name") or ""):
                elements.setdefault(element.get("name"), (file, element))
            visit(element, tag, None, 0, frozenset())
    # The action bars make their buttons in code, from the template and the
    # count their key values give, named as the bar's code names them.
    bar_prefixes = {"MainMenuBar": "ActionButton", "StanceBar": "StanceButton", "PetActionBar": "PetActionButton",
                    "PossessActionBar": "PossessButton"}
    for file, root in files:
        for element in root:
            name = element.get("name") or ""
            if element.get("virtual") == "true" or not re.fullmatch(NAME, name):
                continue
            values = {}
            for e in reversed(list(inherited_elements(element))):
                for key_value in e.iter():
                    if key_value.tag.split("}")[-1] == "KeyValue" and key_value.get("key"):
                        values[key_value.get("key")] = (key_value.get("value"), key_value.get("type"))
            if "buttonTemplate" not in values or "numButtons" not in values:
                continue
            count, kind = values["numButtons"]
            count = int(count) if kind == "number" and (count or "").isdigit() else 12
            for i in range(1, count + 1):
                button = ET.Element("CheckButton", {"name": "%s%d" % (bar_prefixes.get(name, name + "Button"), i),
                                                    "inherits": values["buttonTemplate"][0] or ""})
                elements.setdefault(button.get("name"), (file, button))
                visit(button, "CheckButton", name, 1, frozenset())
    return rows


TOP_FUNCTION = re.compile(r"^[ \t]*function\s+(%s)\s*\(" % NAME, re.M)
TOP_METHOD = re.compile(r"^[ \t]*(?:function\s+(%s)[.:](%s)\s*\(|(%s)\.(%s)\s*=\s*function\b)" % (NAME, NAME, NAME, NAME),
                        re.M)
TOP_ASSIGNMENT = re.compile(r"^([ \t]*)(%s)\s*=(?!=)[ \t]*([^\n]*)" % NAME, re.M)
LOCAL_NAMES = re.compile(r"\blocal\s+(?:function\s+)?(%s(?:\s*,\s*%s)*)" % (NAME, NAME))
BLOCK_TOKEN = re.compile(r"(%s)|\[(=*)\[|(\w+)|([{(])|([})])" % STRING)
OPENS_BLOCK = {"function": "f", "do": "b", "if": "b", "repeat": "b"}


def code_outside_functions(text):
    """The offsets of the lines of the (comment-free) text that start
    outside every function body and every table or call: the start-up code
    that runs when the file loads, at its top level or inside a block (an
    if, a do) there. A `while` and a `for` open their block at their `do`."""
    line_starts = [0] + [m.end() for m in re.finditer(r"\n", text)]
    starts, stack, pos, line, brackets = set(), [], 0, 0, 0

    def lines_before(offset):
        nonlocal line
        while line < len(line_starts) and line_starts[line] <= offset:
            if "f" not in stack and brackets <= 0:
                starts.add(line_starts[line])
            line += 1

    while True:
        m = BLOCK_TOKEN.search(text, pos)
        if not m:
            break
        lines_before(m.start())
        pos = m.end()
        if m.group(2) is not None:
            close = text.find("]" + m.group(2) + "]", pos)
            # An unclosed long string runs to the end of the file.
            pos = len(text) if close < 0 else close + len(m.group(2)) + 2
        elif m.group(3) in OPENS_BLOCK:
            stack.append(OPENS_BLOCK[m.group(3)])
        elif m.group(3) in ("end", "until") and stack:
            stack.pop()
        elif m.group(4):
            brackets += 1
        elif m.group(5):
            brackets -= 1
    lines_before(len(text))
    return starts
MIXINS_CALL = re.compile(r"^CreateFromMixins\(\s*(%s(?:\s*,\s*%s)*)\s*\)\s*;?\s*$" % (NAME, NAME))


def expression_at(text, start):
    """The expression that starts at text[start] (blank space and line breaks
    before it skipped), to the end of its statement, on one line; None when
    it does not end within a few thousand characters."""
    while start < len(text) and text[start] in " \t\r\n":
        start += 1
    depth, pos, quote = 0, start, None
    while pos < len(text) and pos - start < 4000:
        c = text[pos]
        if quote:
            if c == "\\":
                pos += 1
            elif c == quote:
                quote = None
            elif c == "\n":
                return None
        elif c in "\"'":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif (c == "\n" or c == ";") and depth <= 0:
            break
        pos += 1
    else:
        if pos - start >= 4000:
            return None
    value = " ".join(text[start:pos].split())
    return value or None


def startup_globals(source, addons, known):
    """(name, kind, detail) of the globals the addons' Lua assigns as it
    loads (a line that starts with the name, outside every function) whose
    value is code's: "f" a
    function, "t" a table (detail: its methods, comma-separated), "c" a table
    made from mixins (detail: the mixins, then "|" and its own methods) and
    "a" another global's value (detail: that name) and "e" what an
    expression gives (detail: the table's methods, a tab and the expression's
    text). Names in `known` (the
    literal values) and the engine's are left out, and so is a value of any
    other kind of code."""
    rows, order, methods = {}, [], {}
    for path in base_files(source, addons):
        with open(path, encoding="utf-8-sig", errors="replace") as f:
            text = strip_comments(f.read())
        # What runs at load, at the top level or in a block there (a
        # flavour's branch, a do block that keeps its locals); a name the
        # file makes local is no global inside a block.
        at_load = code_outside_functions(text)
        local_names = {name for m in LOCAL_NAMES.finditer(text) for name in re.split(r"\s*,\s*", m.group(1))}
        for m in TOP_METHOD.finditer(text):
            if m.start() not in at_load:
                continue
            owner, method = (m.group(1), m.group(2)) if m.group(1) else (m.group(3), m.group(4))
            methods.setdefault(owner, [])
            if method not in methods[owner]:
                methods[owner].append(method)
        for m in TOP_FUNCTION.finditer(text):
            name = m.group(1)
            if m.start() not in at_load or (m.group(0)[0] in " \t" and name in local_names):
                continue
            if name not in rows:
                rows[name] = ("f", "")
                order.append(name)
        for m in TOP_ASSIGNMENT.finditer(text):
            name = m.group(2)
            if m.start() not in at_load or (m.group(1) and name in local_names):
                continue
            if name in rows or name in known or ENGINE_NAMES.match(name) or name in ("local", "return"):
                continue
            value = expression_at(text, m.start(3))
            if value is None:
                continue
            row = None
            if value in ("{}", name + " or {}"):
                row = ("t", "")
            elif value.startswith("function"):
                row = ("f", "")
            elif MIXINS_CALL.match(value):
                row = ("c", ",".join(re.split(r"\s*,\s*", MIXINS_CALL.match(value).group(1))))
            elif re.fullmatch(NAME, value) and value not in ("nil", "true", "false"):
                row = ("a", value)
            elif value != "nil" and len(value) <= 2000 and "CreateFrame" not in value and "function" not in value:
                row = ("e", value)
            if row:
                rows[name] = row
                order.append(name)
    # What the start-up code clears at its end (the secure environment's
    # names) is not there for addons.
    cleared = set()
    for path in base_files(source, addons):
        with open(path, encoding="utf-8-sig", errors="replace") as f:
            text = strip_comments(f.read())
        cleared.update(re.findall(r"^(%s)\s*=\s*nil\s*;?\s*$" % NAME, text, re.M))
    out = []
    for name in order:
        if name in cleared:
            continue
        kind, detail = rows[name]
        own = ",".join(methods.get(name, []))
        if kind == "t":
            detail = own
        elif kind == "c":
            detail = detail + "|" + own
        elif kind == "e":
            detail = own + "\t" + detail
        out.append((name, kind, detail))
    return out


HEADER = """\
-- Generated by scripts/gen_base_ui_data.py from Blizzard's public {build} UI
-- source: do not edit. What the addons the client loads at start define
-- before any addon runs: their names in load order (`addons`), the names of
-- the tables among the literal values (`tables`, which a table the world
-- already has takes its missing entries from). One line a global that the
-- base UI section makes when the global is first read, sorted by name, is
-- in base_ui_rows.txt, which the host carries (a megabyte the Lua state
-- need neither compile nor hold):
--   name TAB l TAB entries TAB value
--     a value written as literals (a constant, or a table whose fields that
--     need code are left out); entries: {{ {{ key, other key }} … }}, the
--     table's entries that are another of its entries;
--   name TAB F TAB type TAB parent TAB shown (1 or 0) TAB strata TAB width TAB height
--     TAB mixins TAB keyed children (key=type, key=@name, comma-separated):
--     a frame their XML names;
--   name TAB f           a function;
--   name TAB t TAB methods          a table, with its functions' names;
--   name TAB c TAB mixins|methods   a table made from mixins;
--   name TAB R TAB frame            a region the frame's XML makes;
--   name TAB a TAB other            another global's value;
--   name TAB e TAB methods TAB expression   what the expression gives then;
--   name TAB o           a font object their XML defines.
-- Their XML templates and fonts are the lines of base_ui_templates.txt,
-- which the host carries: the lower-cased name of a template, or "@" and
-- the name of a font, or "#" and the name of a frame at a file's top level
-- (its XML, which building the frame applies), a tab, the file that defines
-- it, a tab, and the element as a Lua constructor,
-- {{ tag, {{ attribute = value … }}, child … }} (of its scripts only the
-- handlers that name a global function). The
-- intrinsic types among them are `intrinsics`, {{ name, base type }}, and
-- the fonts' names, in the order they are defined, `fonts`.
__SKV_BASE_UI_DATA = {{
  build = "{build}",
"""


def lua_string(text):
    out = ['"']
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif ord(c) < 32:
            out.append("\\%d" % ord(c))
        else:
            out.append(c)
    out.append('"')
    return "".join(out)


LUA_WORDS = {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in", "local",
             "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"}


def element_text(element):
    """The element as a Lua constructor on one line: its tag, its attributes
    by lower-cased name and its children, without the templates defined
    inside it (each is a template of its own). Of its scripts only the
    handlers that name a global function or a method of the element's mixin
    are kept, never code."""
    attrs = ",".join("%s=%s" % (key.lower() if re.fullmatch(NAME, key) and key.lower() not in LUA_WORDS
                                else "[%s]" % lua_string(key.lower()), lua_string(value))
                     for key, value in sorted(element.attrib.items()))
    parts = [lua_string(element.tag.split("}")[-1]), "{" + attrs + "}"]
    for child in element:
        if not isinstance(child.tag, str):
            continue
        tag = child.tag.split("}")[-1]
        if child.get("virtual") == "true":
            continue
        # A font family's font is its roman member's.
        if tag == "Member" and child.get("alphabet", "").lower() != "roman":
            continue
        if tag == "Scripts":
            handlers = [handler for handler in child if isinstance(handler.tag, str)
                        and (handler.get("function") or handler.get("method"))
                        and not (handler.text or "").strip()]
            if handlers:
                parts.append("{%s,{}%s}" % (lua_string("Scripts"), "".join(
                    "," + element_text(handler) for handler in handlers)))
            continue
        parts.append(element_text(child))
    return "{" + ",".join(parts) + "}"


def startup_templates(source, addons):
    """The lines of base_ui_templates.txt, the intrinsic types and the
    fonts of the addons' XML: each frame, region or animation template (a
    virtual or intrinsic element, at any depth, the first of a name winning
    without regard to case) by its lower-cased name, and each font or font
    family of a file's top level by "@" and its name; (name, base type) of
    each intrinsic template; the fonts' names."""
    root_folder = os.path.join(source, "Interface", "AddOns")
    rows, seen, intrinsic, fonts = [], set(), {}, []
    for path in base_files(source, addons, ".xml"):
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            continue
        file = os.path.relpath(path, root_folder).replace(os.sep, "/")
        for element in root.iter():
            name = element.get("name")
            tag = element.tag.split("}")[-1] if isinstance(element.tag, str) else ""
            if not name or "$" in name:
                continue
            if tag in ("Font", "FontFamily"):
                if element in root and re.fullmatch(NAME, name) and "@" + name not in seen:
                    seen.add("@" + name)
                    fonts.append(name)
                    rows.append("\t".join(("@" + name, file, element_text(element))))
                continue
            if element.get("virtual") != "true" and element.get("intrinsic") != "true":
                continue
            if element.get("intrinsic") == "true":
                intrinsic.setdefault(name, tag)
            if name.lower() in seen:
                continue
            seen.add(name.lower())
            rows.append("\t".join((name.lower(), file, element_text(element))))
    bases = []
    for name, tag in intrinsic.items():
        depth = 0
        while tag in intrinsic and tag not in FRAME_TYPES and depth < 8:
            tag, depth = intrinsic[tag], depth + 1
        bases.append((name, tag if tag in FRAME_TYPES else "Frame"))
    return sorted(rows), bases, fonts


def write(out, rows_out, templates_out, build, constants, tables, order, aliases, addons, rows, templates,
          intrinsics, fonts):
    lines = [HEADER.format(build=build)]
    # The literal values are lines too, made when first read: the value's
    # Lua text after the entries that are other entries of it.
    rows = list(rows)
    alias_text = {}
    for name, key, source in aliases:
        key = key[1:-1] if key.startswith("[") else '"%s"' % key
        alias_text.setdefault(name, []).append("{%s,%s}" % (key, source))
    merged = []
    for name in order:
        value = constants.get(name, tables.get(name))
        if "\t" in value or "\n" in value:
            continue
        rows.append("\t".join((name, "l", "{" + ",".join(alias_text.get(name, [])) + "}", value)))
        if name in tables:
            merged.append(name)
    lines.append("  startup = {\n    addons = {\n")
    for start in range(0, len(addons), 4):
        lines.append("      %s,\n" % ", ".join(quoted(a) for a in addons[start:start + 4]))
    lines.append("    },\n    tables = {\n")
    for start in range(0, len(merged), 4):
        lines.append("      %s,\n" % ", ".join(quoted(a) for a in merged[start:start + 4]))
    lines.append("    },\n    intrinsics = {\n")
    for name, base in intrinsics:
        lines.append("      { %s, %s },\n" % (quoted(name), quoted(base)))
    lines.append("    },\n    fonts = {\n")
    for start in range(0, len(fonts), 4):
        lines.append("      %s,\n" % ", ".join(quoted(f) for f in fonts[start:start + 4]))
    lines.append("    },\n  },\n}\n")
    write_text(out, "".join(lines))
    # No headers: the host's binary searches read every line as a row or a
    # template. Byte order, as they search.
    write_text(rows_out, "".join(row + "\n" for row in sorted(rows, key=lambda row: row.encode())))
    write_text(templates_out, "".join(row + "\n" for row in templates))




def write_text(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the folder that holds Interface/")
    parser.add_argument("--build", required=True, help='the client build, e.g. "11.0.5 (57171)"')
    parser.add_argument("out")
    args = parser.parse_args()
    constants, tables, order, aliases = collect(args.source)
    frames = top_level_frames(args.source)
    addons = startup_addons(args.source)
    frame_lines = []
    rows = startup_rows(args.source, addons, set(order), frames, frame_lines)
    templates, intrinsics, fonts = startup_templates(args.source, addons)
    templates = sorted(templates + frame_lines)
    taken = {row.split("\t")[0] for row in rows} | set(order)
    rows += [name + "\to" for name in fonts if name not in taken]
    folder = os.path.dirname(args.out)
    write(args.out, os.path.join(folder, "base_ui_rows.txt"), os.path.join(folder, "base_ui_templates.txt"),
          args.build, constants, tables, order, aliases, addons, rows, templates, intrinsics, fonts)
    print("%d constants, %d tables, %d frames, %d addons at start, %d more globals, %d templates and frames' XML" % (
        len(constants), len([n for n in order if n in tables]), len(frames), len(addons), len(rows),
        len(templates)))


# The chat windows and loot roll frames are the world's own, with their
# behaviour: the rows never stand in for one the world has not made.
WORLD_FRAMES = re.compile(r"^(ChatFrame\d+|GroupLootFrame\d+)$")


def startup_rows(source, addons, known, frames, frame_lines=None):
    """The `startup` lines: the frames, the regions their XML names and the
    code-made globals of the addons that load at start, beside the literal
    values and the panels' frames. `frame_lines` gets the lines of
    base_ui_templates.txt that carry the XML of the frames at a file's top
    level: "#" and the frame's name, the file and the element."""
    taken = set(known)
    rows = []
    elements, regions = {}, []
    found = {row[0]: row for row in startup_frames(source, addons, elements, regions)}
    # The panels' frames keep their attributes as their templates give them.
    for name, tag, parent, shown, strata, width, height in frames:
        if name in found:
            found[name] = (name, tag, parent, shown, strata, width, height) + found[name][7:]
    for name, tag, parent, shown, strata, width, height, mixins, keys in found.values():
        if name in known or WORLD_FRAMES.match(name):
            continue
        taken.add(name)
        rows.append("\t".join((name, "F", tag, parent, "1" if shown else "0", strata,
                                number_or_zero(width), number_or_zero(height), mixins, keys)))
        if name in elements and frame_lines is not None:
            file, element = elements[name]
            frame_lines.append("\t".join(("#" + name, file, element_text(element))))
    for name, maker in regions:
        if name not in taken and not WORLD_FRAMES.match(maker):
            taken.add(name)
            rows.append("\t".join((name, "R", maker)))
    for name, kind, detail in startup_globals(source, addons, taken):
        if name in taken:
            continue
        taken.add(name)
        rows.append("\t".join((name, kind, detail)) if kind != "f" else name + "\tf")
    return rows


if __name__ == "__main__":
    main()

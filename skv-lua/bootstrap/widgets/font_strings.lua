-- Section 12: text widgets: the font methods shared by font strings, edit
-- boxes and message frames, the FontString region, SimpleHTML (a small HTML
-- document laid out as stacked font strings) and MessageFrame (stacked
-- messages that fade). Text is measured by the host with the real font.
do
  local formatForMethod = __SKV_BASE.formatForMethod
  -- Asked on every object the UI builds: upvalues, not look-ups in the
  -- global table, which Blizzard's UI fills with tens of thousands of names.
  local type, rawget, tonumber, tostring, pairs, ipairs = type, rawget, tonumber, tostring, pairs, ipairs
  local model = __SKV_FRAME_MODEL
  local widgets = model.widgets
  local num, merge, noisy = widgets.num, widgets.merge, widgets.noisy

  local function copyList(list)
    local copy = {}
    for i = 1, #list do copy[i] = list[i] end
    return copy
  end

  -- Font methods.
  local fontMethods = {}
  -- A font object's own parts are read from its raw keys, so one that never
  -- had a colour leaves the target's colour alone.
  local lookKeys = { "_color", "_shadowColor", "_shadowOffset", "_justifyH", "_justifyV", "_spacing" }
  local function copyFontObjectLook(target, font)
    changedFrames[target] = true
    if type(font.GetFont) == "function" then
      local ok, path, size, flags = pcall(font.GetFont, font)
      if ok then target._font = { path, tonumber(size) or 12, flags or "" } end
    end
    for _, key in ipairs(lookKeys) do
      local value = rawget(font, key)
      if type(value) == "table" then value = copyList(value) end
      if value ~= nil then target[key] = value end
    end
  end
  widgets.copyFontObjectLook = copyFontObjectLook
  function fontMethods.SetFontObject(self, font)
    changedFrames[self] = true
    if type(font) == "string" then font = model.namedGlobal(font) end
    self._fontObject = font
    if type(font) == "table" then copyFontObjectLook(self, font) end
  end
  function fontMethods.GetFontObject(self) return rawget(self, "_fontObject") end
  function fontMethods.SetFont(self, path, size, flags)
    changedFrames[self] = true
    self._font = { path, tonumber(size) or 12, flags or "" }
    return true
  end
  function fontMethods.GetFont(self)
    local font = rawget(self, "_font")
    if type(font) ~= "table" then return nil, 12, "" end
    return font[1], font[2], font[3]
  end
  function fontMethods.SetJustifyH(self, j)
    changedFrames[self] = true
    self._justifyH = j
  end
  function fontMethods.GetJustifyH(self) return rawget(self, "_justifyH") or "CENTER" end
  function fontMethods.SetJustifyV(self, j)
    changedFrames[self] = true
    self._justifyV = j
  end
  function fontMethods.GetJustifyV(self) return rawget(self, "_justifyV") or "MIDDLE" end
  function fontMethods.SetTextInsets(self, l, r, t, b)
    changedFrames[self] = true
    self._textInsets = { num(l, 0), num(r, 0), num(t, 0), num(b, 0) }
  end
  function fontMethods.GetTextColor(self)
    local c = rawget(self, "_color") or { 1, 1, 1, 1 }
    return c[1], c[2], c[3], c[4]
  end
  function fontMethods.SetShadowColor(self, r, g, b, a)
    changedFrames[self] = true
    self._shadowColor = { num(r, 0), num(g, 0), num(b, 0), num(a, 1) }
  end
  function fontMethods.GetShadowColor(self)
    local c = rawget(self, "_shadowColor") or { 0, 0, 0, 0 }
    return c[1], c[2], c[3], c[4]
  end
  function fontMethods.SetShadowOffset(self, x, y)
    changedFrames[self] = true
    self._shadowOffset = { num(x, 0), num(y, 0) }
  end
  function fontMethods.GetShadowOffset(self)
    local o = rawget(self, "_shadowOffset") or { 0, 0 }
    return o[1], o[2]
  end
  function fontMethods.SetSpacing(self, s)
    changedFrames[self] = true
    self._spacing = num(s, 0)
  end
  function fontMethods.GetSpacing(self) return rawget(self, "_spacing") or 0 end
  widgets.fontMethods = fontMethods

  -- Font strings.
  local stringMethods = merge({}, fontMethods)
  function stringMethods.SetToDefaults(self)
    changedFrames[self] = true
    __SKV_SetRegionToDefaults(self)
  end
  function stringMethods.SetRotation(self, radians)
    changedFrames[self] = true
    self._rotation = num(radians, 0)
  end
  function stringMethods.GetRotation(self) return rawget(self, "_rotation") or 0 end
  function stringMethods.SetScaleAnimationMode(self, mode)
    changedFrames[self] = true
    self._scaleAnimationMode = mode
  end
  function stringMethods.GetScaleAnimationMode(self)
    local mode = rawget(self, "_scaleAnimationMode")
    if mode ~= nil then return mode end
    local enum = rawget(_G, "Enum")
    local modes = type(enum) == "table" and rawget(enum, "FontStringScaleAnimationMode") or nil
    if type(modes) == "table" and modes.FontSize ~= nil then return modes.FontSize end
    return 0
  end
  function stringMethods.GetStringWidth(self) return (__host_text_metrics(self)) end
  stringMethods.GetUnboundedStringWidth = stringMethods.GetStringWidth
  function stringMethods.GetStringHeight(self)
    local _, height = __host_text_metrics(self, true)
    return height
  end
  function stringMethods.GetNumLines(self)
    local _, _, lines = __host_text_metrics(self, true)
    return lines
  end
  function stringMethods.SetFormattedText(self, fmt, ...)
    changedFrames[self] = true
    self:SetText(formatForMethod("SetFormattedText", fmt, ...))
  end
  stringMethods.SetFormattedText = __SKV_BASE.engineFunction(stringMethods.SetFormattedText)
  function stringMethods.ClearText(self)
    changedFrames[self] = true
    self:SetText("")
  end
  local function flag(key, default)
    return function(self, b)
      self[key] = b and true or false
      changedFrames[self] = true
    end, function(self)
      local value = rawget(self, key)
      if value == nil then return default end
      return value
    end
  end
  stringMethods.SetWordWrap, stringMethods.CanWordWrap = flag("_wordWrap", true)
  stringMethods.SetNonSpaceWrap, stringMethods.CanNonSpaceWrap = flag("_nonSpaceWrap", false)
  stringMethods.SetIndentedWordWrap, stringMethods.GetIndentedWordWrap = flag("_indentedWordWrap", false)
  function stringMethods.SetMaxLines(self, n)
    changedFrames[self] = true
    self._maxLines = num(n, 0)
  end
  function stringMethods.GetMaxLines(self) return rawget(self, "_maxLines") or 0 end
  function stringMethods.GetLineHeight(self)
    local font = rawget(self, "_font")
    local size = type(font) == "table" and font[2] or nil
    return type(size) == "number" and size or 12
  end
  function stringMethods.SetTextHeight(self, h)
    changedFrames[self] = true
    local font = rawget(self, "_font")
    if type(font) == "table" and type(h) == "number" then font[2] = h end
  end
  function stringMethods.SetFontHeight(self, h)
    changedFrames[self] = true
    local path, size, flags = self:GetFont()
    self._font = { path, type(h) == "number" and h or size, flags }
  end
  function stringMethods.GetFontHeight(self)
    local _, size = self:GetFont()
    return size
  end
  function stringMethods.SetTextScale(self, s)
    changedFrames[self] = true
    self._textScale = num(s, 1)
  end
  function stringMethods.GetTextScale(self) return rawget(self, "_textScale") or 1 end
  function stringMethods.SetSmoothScaling(self, b)
    changedFrames[self] = true
    self._smoothScaling = b
  end
  function stringMethods.GetSmoothScaling(self)
    local value = rawget(self, "_smoothScaling")
    if value == nil then return noisy(self, "GetSmoothScaling", false) end
    return value
  end
  function stringMethods.IsTruncated() return false end
  function stringMethods.SetTextToFit(self, text)
    changedFrames[self] = true
    self:SetText(text == nil and "" or text)
    self:SetWidth((__host_text_metrics(self)))
    self:SetHeight(self:GetStringHeight())
  end
  __SKV_WIDGET_TYPES.FontString = { methods = stringMethods }

  -- Edit boxes take the font methods too.
  merge(model.editMethods, fontMethods)
  -- The box draws its own text, yet the client gives it a FontString region
  -- for that text, which skins reach only through GetRegions. It is made the
  -- first time the regions are asked for, and stands for the box's text:
  -- its text and font calls reach the box. Its own text stays empty, so
  -- nothing is drawn twice.
  local boxTextMethods = {}
  local boxTextNames = { "GetText", "SetTextColor" }
  for name in pairs(fontMethods) do boxTextNames[#boxTextNames + 1] = name end
  for _, name in ipairs(boxTextNames) do
    boxTextMethods[name] = function(self, ...)
      local box = rawget(self, "_editBox")
      return box[name](box, ...)
    end
  end
  local function boxText(box)
    local text = rawget(box, "_textRegion")
    if text then return text end
    text = model.common.CreateFontString(box, nil, "OVERLAY")
    text._editBox = box
    for name, fn in pairs(boxTextMethods) do rawset(text, name, fn) end
    box._textRegion = text
    return text
  end
  local listRegions, countRegions = model.common.GetRegions, model.frameOnly.GetNumRegions
  function model.editMethods.GetRegions(self)
    local text = boxText(self)
    -- First, as the box has had it since it was made.
    local list = { text }
    for _, region in ipairs({ listRegions(self) }) do
      if region ~= text then list[#list + 1] = region end
    end
    return unpack(list, 1, #list)
  end
  function model.editMethods.GetNumRegions(self)
    boxText(self)
    return countRegions(self)
  end
  __SKV_WIDGET_TYPES.EditBox = __SKV_WIDGET_TYPES.EditBox

  -- SimpleHTML.
  local textTypes = { P = true, H1 = true, H2 = true, H3 = true }
  local htmlMethods = {}
  local function styles(self)
    local all = rawget(self, "_htmlStyles")
    if type(all) ~= "table" then
      all = { P = {}, H1 = {}, H2 = {}, H3 = {} }
      self._htmlStyles = all
    end
    return all
  end
  local function styleField(self, textType, field)
    local all = styles(self)
    local own = all[textType] or all.P
    local value = own[field]
    if value == nil and textType ~= "P" then value = all.P[field] end
    return value
  end
  -- Splits an optional leading text type off the arguments.
  local function textTypeOf(value)
    if type(value) ~= "string" then return nil end
    local upper = string.upper(value)
    if textTypes[upper] then return upper end
    return nil
  end
  local function setStyle(self, args, fn)
    local textType = textTypeOf(args[1])
    local rest = {}
    for i = textType and 2 or 1, args.n do rest[#rest + 1] = args[i] end
    rest.n = args.n - (textType and 1 or 0)
    local all = styles(self)
    if textType then
      fn(all[textType], rest)
    else
      for name in pairs(textTypes) do fn(all[name], rest) end
    end
    model.layoutSimpleHTML(self)
  end
  local function pack(...) return { n = select("#", ...), ... } end

  local function decode(text)
    text = string.gsub(text, "&(%a+);", function(name)
      local lower = string.lower(name)
      if lower == "lt" then return "<" end
      if lower == "gt" then return ">" end
      if lower == "quot" then return "\"" end
      if lower == "apos" then return "'" end
      if lower == "nbsp" then return " " end
      return nil
    end)
    return (string.gsub(text, "&[Aa][Mm][Pp];", "&"))
  end
  local function attribute(attrs, name)
    for key, _, value in string.gmatch(attrs, "%s([%w_%-]+)%s*=%s*(['\"])(.-)%2") do
      if string.lower(key) == name then return value end
    end
    return nil
  end
  local alignments = { left = "LEFT", center = "CENTER", right = "RIGHT" }

  local function parseHTML(self, text)
    local body = text
    local _, bodyEnd = string.find(text, "<[Bb][Oo][Dd][Yy][^>]*>")
    if bodyEnd then
      body = string.sub(text, bodyEnd + 1)
      local closing = string.find(body, "</[Bb][Oo][Dd][Yy]%s*>")
      if closing then body = string.sub(body, 1, closing - 1) end
    end
    local blocks, current, link = {}, nil, nil
    local format = rawget(self, "_hyperlinkFormat") or "|H%s|h%s|h"
    local function endBlock()
      if not current then return end
      current.text = string.gsub(string.gsub(current.text, "^ +", ""), " +$", "")
      if current.explicit or current.text ~= "" then blocks[#blocks + 1] = current end
      current = nil
    end
    local function addText(piece)
      if piece == "" then return end
      if link then
        link.text = link.text .. piece
        return
      end
      if not current then
        if not string.find(piece, "[^ ]") then return end
        current = { text = "", type = "P", explicit = false }
      end
      current.text = current.text .. piece
    end
    local warned = {}
    local position = 1
    while true do
      local s, e, slash, word, attrs = string.find(body, "<(/?)(%a[%w]*)([^>]*)>", position)
      local between = string.sub(body, position, (s or #body + 1) - 1)
      addText(decode((string.gsub(between, "%s+", " "))))
      if not s then break end
      position = e + 1
      local tag = string.lower(word)
      if tag == "p" or tag == "h1" or tag == "h2" or tag == "h3" then
        endBlock()
        if slash == "" then
          local align = attribute(attrs, "align")
          current = { text = "", type = string.upper(tag), explicit = true,
            align = align and alignments[string.lower(align)] or nil }
        end
      elseif tag == "br" then
        if current then
          current.text = current.text .. "|n"
        else
          blocks[#blocks + 1] = { text = " ", type = "P", explicit = false }
        end
      elseif tag == "a" then
        if slash == "" then
          link = { href = attribute(attrs, "href") or "", text = "" }
        elseif link then
          local l = link
          link = nil
          addText(string.format(format, l.href, l.text))
        end
      elseif tag ~= "html" and tag ~= "body" then
        if not warned[tag] then
          warned[tag] = true
          __host_ui_warn(__SKV_CallerLocation("LuaRuntime:1"), "SimpleHTML " .. tostring(rawget(self, "_dagId")) .. ": "
            .. tag .. " isn't laid out by SKV; the text around it is")
        end
      end
    end
    endBlock()
    return blocks
  end

  function model.layoutSimpleHTML(self)
    local blocks = rawget(self, "_htmlBlocks") or {}
    local lines = rawget(self, "_htmlLines")
    if type(lines) ~= "table" then
      lines = {}
      self._htmlLines = lines
    end
    local width = rawget(self, "_width") or 0
    for i, block in ipairs(blocks) do
      local line = lines[i]
      if not line then
        line = self:CreateFontString(nil, "ARTWORK")
        line._htmlLine = true
        lines[i] = line
      end
      local t = block.type
      local font = styleField(self, t, "font") or { nil, 12, "" }
      changedFrames[line] = true
      line._font = { font[1], font[2], font[3] }
      line._color = copyList(styleField(self, t, "color") or { 1, 1, 1, 1 })
      line._shadowColor = copyList(styleField(self, t, "shadowColor") or { 0, 0, 0, 0 })
      line._shadowOffset = copyList(styleField(self, t, "shadowOffset") or { 0, 0 })
      line._justifyH = block.align or styleField(self, t, "justifyH") or "CENTER"
      line._justifyV = "TOP"
      line._spacing = styleField(self, t, "spacing") or 0
      line._indentedWordWrap = styleField(self, t, "indented") == true
      line:SetText(block.text)
      line._points = {}
      if i == 1 then
        line:SetPoint("TOPLEFT", self, "TOPLEFT", 0, 0)
        line:SetPoint("TOPRIGHT", self, "TOPRIGHT", 0, 0)
      else
        line:SetPoint("TOPLEFT", lines[i - 1], "BOTTOMLEFT", 0, 0)
        line:SetPoint("TOPRIGHT", lines[i - 1], "BOTTOMRIGHT", 0, 0)
      end
      line._width = width
      line._shown = true
    end
    for i = #blocks + 1, #lines do
      lines[i]:SetText("")
      lines[i]._shown = false
      changedFrames[lines[i]] = true
    end
  end

  function htmlMethods.SetText(self, text, ignoreMarkup)
    changedFrames[self] = true
    text = text == nil and "" or tostring(text)
    self._text = text
    if not ignoreMarkup and string.find(text, "^%s*<%a+[%s>]") then
      self._htmlBlocks = parseHTML(self, text)
    else
      self._htmlBlocks = { { text = text, type = "P", explicit = false } }
    end
    model.layoutSimpleHTML(self)
    if rawget(self, "_resizeToFitContents") then self:SetHeight(self:GetContentHeight()) end
  end
  function htmlMethods.GetText(self) return rawget(self, "_text") end
  function htmlMethods.GetContentHeight(self)
    model.layoutSimpleHTML(self)
    local height = 0
    local lines = rawget(self, "_htmlLines") or {}
    for i = 1, #(rawget(self, "_htmlBlocks") or {}) do height = height + (lines[i]:GetStringHeight() or 0) end
    return height
  end
  function htmlMethods.GetTextData(self)
    local data = {}
    for i, block in ipairs(rawget(self, "_htmlBlocks") or {}) do
      data[i] = { text = block.text, type = block.type,
        align = block.align or styleField(self, block.type, "justifyH") or "CENTER" }
    end
    return data
  end
  local function getStyle(self, textType, field)
    return styleField(self, textTypeOf(textType) or "P", field)
  end
  function htmlMethods.SetFont(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.font = { a[1], tonumber(a[2]) or 12, a[3] or "" } end)
  end
  function htmlMethods.GetFont(self, textType)
    local font = getStyle(self, textType, "font")
    if type(font) ~= "table" then return nil, 12, "" end
    return font[1], font[2], font[3]
  end
  function htmlMethods.SetFontObject(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a)
      local font = a[1]
      if type(font) == "string" then font = model.namedGlobal(font) end
      style.fontObject = font
      if type(font) ~= "table" then return end
      local look = {}
      copyFontObjectLook(look, font)
      style.font = look._font or style.font
      style.color = look._color or style.color
      style.shadowColor = look._shadowColor or style.shadowColor
      style.shadowOffset = look._shadowOffset or style.shadowOffset
      style.justifyH = look._justifyH or style.justifyH
      style.justifyV = look._justifyV or style.justifyV
      style.spacing = look._spacing or style.spacing
    end)
  end
  function htmlMethods.GetFontObject(self, textType) return getStyle(self, textType, "fontObject") end
  function htmlMethods.SetTextColor(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.color = { num(a[1], 1), num(a[2], 1), num(a[3], 1), num(a[4], 1) } end)
  end
  function htmlMethods.GetTextColor(self, textType)
    local c = getStyle(self, textType, "color") or { 1, 1, 1, 1 }
    return c[1], c[2], c[3], c[4]
  end
  function htmlMethods.SetShadowColor(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a)
      style.shadowColor = { num(a[1], 0), num(a[2], 0), num(a[3], 0), num(a[4], 1) }
    end)
  end
  function htmlMethods.GetShadowColor(self, textType)
    local c = getStyle(self, textType, "shadowColor") or { 0, 0, 0, 0 }
    return c[1], c[2], c[3], c[4]
  end
  function htmlMethods.SetShadowOffset(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.shadowOffset = { num(a[1], 0), num(a[2], 0) } end)
  end
  function htmlMethods.GetShadowOffset(self, textType)
    local o = getStyle(self, textType, "shadowOffset") or { 0, 0 }
    return o[1], o[2]
  end
  function htmlMethods.SetJustifyH(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.justifyH = a[1] ~= nil and string.upper(tostring(a[1])) or nil end)
  end
  function htmlMethods.GetJustifyH(self, textType) return getStyle(self, textType, "justifyH") or "CENTER" end
  function htmlMethods.SetJustifyV(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.justifyV = a[1] ~= nil and string.upper(tostring(a[1])) or nil end)
  end
  function htmlMethods.GetJustifyV(self, textType) return getStyle(self, textType, "justifyV") or "MIDDLE" end
  function htmlMethods.SetSpacing(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.spacing = num(a[1], 0) end)
  end
  function htmlMethods.GetSpacing(self, textType) return getStyle(self, textType, "spacing") or 0 end
  function htmlMethods.SetIndentedWordWrap(self, ...)
    changedFrames[self] = true
    setStyle(self, pack(...), function(style, a) style.indented = a[1] and true or false end)
  end
  function htmlMethods.GetIndentedWordWrap(self, textType) return getStyle(self, textType, "indented") == true end
  function htmlMethods.SetHyperlinkFormat(self, format)
    changedFrames[self] = true
    self._hyperlinkFormat = format
  end
  function htmlMethods.GetHyperlinkFormat(self) return rawget(self, "_hyperlinkFormat") or "|H%s|h%s|h" end
  __SKV_WIDGET_TYPES.SimpleHTML = { methods = htmlMethods, onCreate = function(self)
    self._text = ""
    self._hyperlinksEnabled = true
  end }

  function __SKV_SimpleHTMLTypeProxy(html, textType)
    local proxy = { _type = rawget(html, "_type") }
    for name, fn in pairs(htmlMethods) do
      proxy[name] = function(_, ...) return fn(html, textType, ...) end
    end
    return proxy
  end

  -- Message frames. A message is kept as its text, colour and time until
  -- the frame is laid out; only the layout gives it a line (a font string)
  -- and measures it, newest first, as far as the frame has room. Adding a
  -- message lays nothing out: the layout runs when something asks what the
  -- frame shows (a message's line, whether it is shown, the tick's fading,
  -- the host's reading of the frames to draw them), so a loop of messages
  -- costs one layout, and a hidden frame none until it is read.
  __SKV_MESSAGE_FRAMES = {}
  local next = next
  -- The frames whose messages changed since they were last laid out.
  local unlaidFrames = {}
  local messageMethods = {}
  local function alphaOf(frame, message, now)
    local visible = rawget(frame, "_timeVisible")
    if not visible or visible == 0 or rawget(frame, "_fading") == false then return 1 end
    local age = now - message.shownAt - visible
    if age <= 0 then return 1 end
    local duration = rawget(frame, "_fadeDuration") or 0
    if age >= duration then return 0 end
    return (1 - age / duration) ^ (rawget(frame, "_fadePower") or 1)
  end
  -- The frame's own table under `key`, made on first use.
  local function ownTable(frame, key)
    local t = rawget(frame, key)
    if type(t) ~= "table" then
      t = {}
      frame[key] = t
    end
    return t
  end
  local function messagesOf(frame) return ownTable(frame, "_messages") end
  -- The messages with an id, by id.
  local function idsOf(frame) return ownTable(frame, "_messageIds") end
  local function freeLine(frame, line)
    changedFrames[line] = true
    line:SetText("")
    line._shown = false
    line._messageFree = true
    local free = ownTable(frame, "_freeLines")
    free[#free + 1] = line
  end
  local function takeLine(frame)
    local free = rawget(frame, "_freeLines")
    local line = type(free) == "table" and free[#free] or nil
    if line then
      free[#free] = nil
    else
      line = frame:CreateFontString(nil, "ARTWORK")
      line._messageLine = true
    end
    line._messageFree = nil
    return line
  end
  -- A message that is no longer shown: its line goes back to the free ones.
  local function dropMessage(frame, message)
    if message.line then
      freeLine(frame, message.line)
      message.line = nil
    end
    message.heightFor = nil
    local ids = rawget(frame, "_messageIds")
    if message.id ~= nil and type(ids) == "table" and ids[message.id] == message then ids[message.id] = nil end
  end
  local function styleLine(frame, line)
    changedFrames[line] = true
    local font = rawget(frame, "_font")
    line._font = type(font) == "table" and { font[1], font[2], font[3] } or nil
    line._shadowColor = copyList(rawget(frame, "_shadowColor") or { 0, 0, 0, 0 })
    line._shadowOffset = copyList(rawget(frame, "_shadowOffset") or { 0, 0 })
    line._justifyH = rawget(frame, "_justifyH")
    line._justifyV = rawget(frame, "_justifyV")
    line._spacing = rawget(frame, "_spacing") or 0
    line._indentedWordWrap = rawget(frame, "_indentedWordWrap") == true
  end
  local function fades(frame)
    local visible = rawget(frame, "_timeVisible")
    return visible ~= nil and visible ~= 0 and rawget(frame, "_fading") ~= false
  end
  -- A line across the frame, the offset away from the edge its messages
  -- start at.
  local function anchorLine(frame, line, offset)
    local top = rawget(frame, "_insertMode") == "TOP"
    local edge = top and "TOP" or "BOTTOM"
    line._points = {}
    changedFrames[line] = true
    line:SetPoint(edge .. "LEFT", frame, edge .. "LEFT", 0, top and -offset or offset)
    line:SetPoint(edge .. "RIGHT", frame, edge .. "RIGHT", 0, top and -offset or offset)
  end
  -- However tall the frame and small its font, at most this many lines are
  -- laid out, and no more messages than twice as many wait for a layout:
  -- the older ones could never be shown.
  local maxShownLines = 400
  function model.layoutMessageFrame(frame)
    unlaidFrames[frame] = nil
    local now = GetTime()
    local height = tonumber(frame:GetHeight()) or 0
    local messages = messagesOf(frame)
    local kept, used, heights, full = {}, 0, {}, false
    -- A laid-out line's height is kept while the frame's width is the same:
    -- measuring is the costly part of a layout.
    local width = tonumber(frame:GetWidth()) or 0
    for i = #messages, 1, -1 do
      local message = messages[i]
      local alpha = alphaOf(frame, message, now)
      local lineHeight = 0
      if alpha > 0 and not full then
        local line = message.line
        if not line then
          line = takeLine(frame)
          message.line = line
          message.dressed = nil
        end
        if not message.dressed then
          styleLine(frame, line)
          line._color = { message.r, message.g, message.b, message.a }
          line:SetText(message.text)
          message.dressed = true
          message.heightFor = nil
        end
        -- Measured across the frame, as it will be shown.
        if message.heightFor ~= width then
          anchorLine(frame, line, 0)
          message.height = line:GetStringHeight() or 0
          message.heightFor = width
        end
        lineHeight = message.height
        -- Once a line doesn't fit, no older one is shown above the gap.
        if (height > 0 and #kept > 0 and used + lineHeight > height) or #kept >= maxShownLines then full = true end
      end
      -- The test that took a line above, turned round: whatever took none is dropped.
      if full or not (alpha > 0) then
        dropMessage(frame, message)
      else
        used = used + lineHeight
        message.line._alpha = alpha
        message.line._shown = true
        changedFrames[message.line] = true
        kept[#kept + 1] = message
        heights[#kept] = lineHeight
      end
    end
    local ordered = {}
    for i = #kept, 1, -1 do ordered[#ordered + 1] = kept[i] end
    frame._messages = ordered
    -- Each line hangs from the frame's edge by the heights of the newer
    -- lines: anchored to the frame, not to the line before it, so that
    -- resolving a line's rectangle never walks the whole stack.
    local offset = 0
    for i, message in ipairs(kept) do
      anchorLine(frame, message.line, offset)
      offset = offset + heights[i]
    end
    if #kept > 0 and fades(frame) then
      __SKV_MESSAGE_FRAMES[frame] = true
    else
      __SKV_MESSAGE_FRAMES[frame] = nil
    end
  end
  local layoutMessages = model.layoutMessageFrame
  local function laidOut(frame)
    if unlaidFrames[frame] then layoutMessages(frame) end
  end

  -- The oldest messages past twice the most a layout shows are dropped in
  -- one go, so that a frame that is never laid out keeps a bounded list at
  -- a cost per message that doesn't grow with it.
  local function trimUnlaid(frame, messages)
    local count = #messages
    if count <= 2 * maxShownLines then return end
    local drop = count - maxShownLines
    for i = 1, drop do dropMessage(frame, messages[i]) end
    for i = 1, count - drop do messages[i] = messages[i + drop] end
    for i = count - drop + 1, count do messages[i] = nil end
  end
  -- A message put at the end of the list, to be laid out. Its text is
  -- turned into the line's text at once, so a value that can't be is the
  -- caller's error.
  local function addMessage(self, text, r, g, b, a, id)
    changedFrames[self] = true
    text = text == nil and "" or tostring(text)
    local messages = messagesOf(self)
    local message
    if id ~= nil then
      message = idsOf(self)[id]
      if message then
        for i = #messages, 1, -1 do
          if messages[i] == message then
            table.remove(messages, i)
            break
          end
        end
      else
        message = { id = id }
        idsOf(self)[id] = message
      end
    else
      message = {}
    end
    local colour = rawget(self, "_color") or {}
    message.r = type(r) == "number" and r or colour[1] or 1
    message.g = type(g) == "number" and g or colour[2] or 1
    message.b = type(b) == "number" and b or colour[3] or 1
    message.a = type(a) == "number" and a or colour[4] or 1
    message.text = text
    message.shownAt = GetTime()
    message.dressed = nil
    message.heightFor = nil
    messages[#messages + 1] = message
    trimUnlaid(self, messages)
    unlaidFrames[self] = true
    -- The newest message always shows, so the frame fades from now on.
    if fades(self) then __SKV_MESSAGE_FRAMES[self] = true end
    return message
  end
  function messageMethods.AddMessage(self, text, r, g, b, a, id)
    addMessage(self, text, r, g, b, a, id)
  end
  function messageMethods.Clear(self)
    changedFrames[self] = true
    for _, message in ipairs(messagesOf(self)) do
      if message.line then freeLine(self, message.line) end
    end
    self._messages = {}
    self._messageIds = {}
    unlaidFrames[self] = nil
    __SKV_MESSAGE_FRAMES[self] = nil
  end
  local function findMessage(self, id)
    laidOut(self)
    if id ~= nil then return idsOf(self)[id] end
    for _, message in ipairs(messagesOf(self)) do
      if message.id == nil then return message end
    end
    return nil
  end
  function messageMethods.HasMessageByID(self, id) return findMessage(self, id) ~= nil end
  function messageMethods.GetFontStringByID(self, id)
    local message = findMessage(self, id)
    return message and message.line or nil
  end
  function messageMethods.ResetMessageFadeByID(self, id)
    local message = findMessage(self, id)
    if message then
      message.shownAt = GetTime()
      layoutMessages(self)
    end
  end
  -- A time that is not a number counts as none, as any other non-number.
  local function keptNumber(key, default, method, laysOut)
    return function(self, value)
      local n = num(value, default)
      if n ~= n then n = default end
      self[key] = n
      changedFrames[self] = true
      if laysOut then layoutMessages(self) end
    end, function(self)
      local value = rawget(self, key)
      if value == nil then return noisy(self, method, default) end
      return value
    end
  end
  messageMethods.SetTimeVisible, messageMethods.GetTimeVisible = keptNumber("_timeVisible", 0, "GetTimeVisible", true)
  messageMethods.SetFadeDuration, messageMethods.GetFadeDuration = keptNumber("_fadeDuration", 0, "GetFadeDuration")
  messageMethods.SetFadePower, messageMethods.GetFadePower = keptNumber("_fadePower", 1, "GetFadePower")
  function messageMethods.SetFading(self, b)
    changedFrames[self] = true
    self._fading = b and true or false
    layoutMessages(self)
  end
  function messageMethods.GetFading(self)
    local value = rawget(self, "_fading")
    if value == nil then return noisy(self, "GetFading", true) end
    return value
  end
  function messageMethods.SetInsertMode(self, mode)
    changedFrames[self] = true
    self._insertMode = string.upper(tostring(mode)) == "TOP" and "TOP" or "BOTTOM"
    layoutMessages(self)
  end
  function messageMethods.GetInsertMode(self)
    local value = rawget(self, "_insertMode")
    if value == nil then return noisy(self, "GetInsertMode", "BOTTOM") end
    return value
  end
  local function restyled(fn, upper)
    return function(self, ...)
      if upper then
        local value = ...
        fn(self, value ~= nil and string.upper(tostring(value)) or nil)
      else
        fn(self, ...)
      end
      for _, message in ipairs(messagesOf(self)) do message.dressed = nil end
      layoutMessages(self)
    end
  end
  messageMethods.SetFontObject = restyled(fontMethods.SetFontObject)
  messageMethods.SetFont = restyled(fontMethods.SetFont)
  messageMethods.SetJustifyH = restyled(fontMethods.SetJustifyH, true)
  messageMethods.SetJustifyV = restyled(fontMethods.SetJustifyV, true)
  messageMethods.SetShadowColor = restyled(fontMethods.SetShadowColor)
  messageMethods.SetShadowOffset = restyled(fontMethods.SetShadowOffset)
  messageMethods.SetSpacing = restyled(fontMethods.SetSpacing)
  messageMethods.SetIndentedWordWrap = restyled(function(self, b)
    self._indentedWordWrap = b and true or false
    changedFrames[self] = true
  end)
  function messageMethods.GetIndentedWordWrap(self) return rawget(self, "_indentedWordWrap") == true end
  function messageMethods.SetTextColor(self, r, g, b, a)
    changedFrames[self] = true
    self._color = { num(r, 1), num(g, 1), num(b, 1), num(a, 1) }
  end
  local messageTypeMethods = merge(merge({}, fontMethods), messageMethods)
  __SKV_WIDGET_TYPES.MessageFrame = { methods = messageTypeMethods }

  -- Blizzard's UI makes the scrolling message frame of its own code; without
  -- it the frame is a message frame with a history: the last lines added
  -- (120 unless set), a scroll offset into them counted from the newest,
  -- and the lines from that offset on shown as a message frame shows its
  -- own. A frame whose lines the game screen draws from the console in its
  -- place (`_linesOnConsole`, the default chat frame) keeps the history and
  -- shows none itself.
  if not rawget(_G, "__SKV_BLIZZARD_UI") then
    local smf = merge({}, messageTypeMethods)
    -- The history, oldest first: the entries from `head` to `tail`, so
    -- that adding at either end and dropping the oldest cost the same at
    -- any length.
    local function newHistory() return { head = 1, tail = 0 } end
    local function historyOf(self)
      local history = rawget(self, "_history")
      if history == nil then
        history = newHistory()
        self._history = history
      end
      return history
    end
    local function countOf(history) return history.tail - history.head + 1 end
    -- The entry at an index counted from the oldest, 1 first.
    local function entryAt(history, index)
      if type(index) ~= "number" or index < 1 or index > countOf(history) or index % 1 ~= 0 then return nil end
      return history[history.head + index - 1]
    end
    local function maxLinesOf(self) return rawget(self, "_maxLines") or 120 end
    local function offsetOf(self) return rawget(self, "_scrollOffset") or 0 end
    local function rangeOf(self) return math.max(countOf(historyOf(self)) - 1, 0) end
    -- The shown lines: the history up to the scroll offset, each keeping
    -- the time it was added, so that it fades when it would have.
    local function redisplay(self)
      messageMethods.Clear(self)
      if rawget(self, "_linesOnConsole") then return end
      local history = historyOf(self)
      local last = countOf(history) - offsetOf(self)
      -- No more lines than the frame's height holds at its font's size are
      -- laid out; a frame without a height shows its newest line.
      local height = tonumber(self:GetHeight()) or 0
      local font = rawget(self, "_font")
      local size = type(font) == "table" and tonumber(font[2]) or 12
      if not size or size <= 0 then size = 12 end
      local shown = height > 0 and math.min(math.ceil(height / size) + 1, maxShownLines) or 1
      for i = math.max(1, last - shown + 1), last do
        local entry = entryAt(history, i)
        addMessage(self, entry[1], entry[2], entry[3], entry[4]).shownAt = entry[5]
      end
    end
    local function setOffset(self, offset)
      offset = math.max(0, math.min(rangeOf(self), math.floor(num(offset, 0))))
      if offset == offsetOf(self) then return end
      self._scrollOffset = offset
      redisplay(self)
      local callback = rawget(self, "_onScrollChanged")
      if type(callback) == "function" then callback(self, offset) end
    end
    local function trim(self)
      local history = historyOf(self)
      while countOf(history) > maxLinesOf(self) do
        history[history.head] = nil
        history.head = history.head + 1
      end
      if offsetOf(self) > rangeOf(self) then self._scrollOffset = rangeOf(self) end
    end
    -- An entry is { text, r, g, b, time added, the values after the
    -- colour }: a list, whose slots cost a quarter of a record's fields, as
    -- the default chat frame keeps a line of every message. The values
    -- after the colour only when there are any: most lines have none, and a
    -- table for each would double what a line costs.
    local function entryOf(text, r, g, b, ...)
      local count = select("#", ...)
      return { text, r, g, b, GetTime(), count > 0 and { n = count, ... } or nil }
    end
    local function unpacked(entry)
      local extra = entry[6]
      if extra == nil then return entry[1], entry[2], entry[3], entry[4] end
      return entry[1], entry[2], entry[3], entry[4], unpack(extra, 1, extra.n)
    end
    -- The index of the oldest line shown.
    local function firstShown(self)
      laidOut(self)
      return countOf(historyOf(self)) - offsetOf(self) - #messagesOf(self) + 1
    end
    -- A new line is shown as a message frame shows its own; a frame
    -- scrolled back stays on the lines it shows, and shows them again only
    -- when the oldest of them leaves the history.
    -- Read at the bottom, as a frame nearly always is (the default chat
    -- frame at every line an addon prints), a line costs its entry and the
    -- oldest lines past the most kept leave, as trim drops them, without a
    -- call: addons print through the default chat frame in loops.
    function smf.AddMessage(self, text, r, g, b, ...)
      local history = rawget(self, "_history") or historyOf(self)
      local entry = select("#", ...) == 0 and { text, r, g, b, GetTime() } or entryOf(text, r, g, b, ...)
      local tail = history.tail + 1
      history.tail = tail
      history[tail] = entry
      if (rawget(self, "_scrollOffset") or 0) == 0 then
        local head, most = history.head, rawget(self, "_maxLines") or 120
        while tail - head >= most do
          history[head] = nil
          head = head + 1
        end
        history.head = head
        if not rawget(self, "_linesOnConsole") then addMessage(self, text, r, g, b).shownAt = entry[5] end
        return
      end
      local dropped = math.max(countOf(history) - maxLinesOf(self), 0)
      local oldest = firstShown(self) - 1
      self._scrollOffset = offsetOf(self) + 1
      trim(self)
      if dropped >= oldest then redisplay(self) end
    end
    function smf.BackFillMessage(self, text, r, g, b, ...)
      local history = historyOf(self)
      if countOf(history) >= maxLinesOf(self) then return end
      local showsOldest = firstShown(self) <= 1
      history.head = history.head - 1
      history[history.head] = entryOf(text, r, g, b, ...)
      if showsOldest then redisplay(self) end
    end
    function smf.GetNumMessages(self) return countOf(historyOf(self)) end
    function smf.GetMessageInfo(self, index)
      local entry = entryAt(historyOf(self), tonumber(index))
      if entry then return unpacked(entry) end
      return nil
    end
    function smf.RemoveMessagesByPredicate(self, predicate)
      local history, kept = historyOf(self), newHistory()
      for i = history.head, history.tail do
        local entry = history[i]
        if not predicate(unpacked(entry)) then
          kept.tail = kept.tail + 1
          kept[kept.tail] = entry
        end
      end
      self._history = kept
      trim(self)
      redisplay(self)
    end
    function smf.Clear(self)
      self._history = newHistory()
      self._scrollOffset = 0
      messageMethods.Clear(self)
    end
    function smf.SetMaxLines(self, maxLines)
      self._maxLines = math.max(1, math.floor(num(maxLines, 120)))
      trim(self)
      redisplay(self)
    end
    function smf.GetMaxLines(self) return maxLinesOf(self) end
    function smf.SetScrollOffset(self, offset) setOffset(self, offset) end
    function smf.GetScrollOffset(self) return offsetOf(self) end
    function smf.GetMaxScrollRange(self) return rangeOf(self) end
    function smf.SetScrollAllowed(self, allowed) self._scrollAllowed = allowed and true or false end
    function smf.IsScrollAllowed(self) return rawget(self, "_scrollAllowed") == true end
    function smf.GetNumVisibleLines(self)
      laidOut(self)
      return #messagesOf(self)
    end
    function smf.GetPagingScrollAmount(self) return math.max(smf.GetNumVisibleLines(self) - 1, 1) end
    function smf.ScrollByAmount(self, amount)
      if smf.IsScrollAllowed(self) then setOffset(self, offsetOf(self) + num(amount, 0)) end
    end
    function smf.ScrollUp(self) smf.ScrollByAmount(self, 1) end
    function smf.ScrollDown(self) smf.ScrollByAmount(self, -1) end
    function smf.PageUp(self) smf.ScrollByAmount(self, smf.GetPagingScrollAmount(self)) end
    function smf.PageDown(self) smf.ScrollByAmount(self, -smf.GetPagingScrollAmount(self)) end
    function smf.ScrollToTop(self) setOffset(self, smf.GetMaxScrollRange(self)) end
    function smf.ScrollToBottom(self) setOffset(self, 0) end
    function smf.AtTop(self) return offsetOf(self) == smf.GetMaxScrollRange(self) end
    function smf.AtBottom(self) return offsetOf(self) == 0 end
    function smf.SetOnScrollChangedCallback(self, callback) self._onScrollChanged = callback end
    function smf.GetOnScrollChangedCallback(self) return rawget(self, "_onScrollChanged") end
    -- Its insert modes are numbers as well as the message frame's words.
    function smf.SetInsertMode(self, mode)
      messageMethods.SetInsertMode(self, (mode == 1 or (type(mode) == "string" and string.upper(mode) == "TOP")) and "TOP"
        or "BOTTOM")
    end
    function smf.SetTextCopyable(self, copyable) self._textCopyable = copyable and true or false end
    function smf.IsTextCopyable(self) return rawget(self, "_textCopyable") == true end
    __SKV_WIDGET_TYPES.ScrollingMessageFrame = { methods = smf }
  end

  function __SKV_TickMessageFrames()
    local frames = {}
    for frame in pairs(__SKV_MESSAGE_FRAMES) do frames[#frames + 1] = frame end
    for _, frame in ipairs(frames) do layoutMessages(frame) end
  end
  -- Lays out the frames whose messages changed since their last layout, or
  -- with `visibleOnly` those of them that are visible: the host calls it
  -- before it reads the frames, to draw them or to list them.
  function __SKV_LayOutMessageFrames(visibleOnly)
    if next(unlaidFrames) == nil then return end
    local frames = {}
    for frame in pairs(unlaidFrames) do
      if not visibleOnly or model.isVisible(frame) then frames[#frames + 1] = frame end
    end
    for _, frame in ipairs(frames) do layoutMessages(frame) end
  end
  function __SKV_MessageFramesWork()
    local now = GetTime()
    local wait
    local shownFrames = {}
    for frame in pairs(__SKV_MESSAGE_FRAMES) do
      if model.isVisible(frame) then shownFrames[#shownFrames + 1] = frame end
    end
    -- What a frame shows is what it answers for: its own layout first.
    for _, frame in ipairs(shownFrames) do laidOut(frame) end
    for _, frame in ipairs(shownFrames) do
      if __SKV_MESSAGE_FRAMES[frame] then
        local visible = rawget(frame, "_timeVisible") or 0
        for _, message in ipairs(messagesOf(frame)) do
          local startsIn = message.shownAt + visible - now
          if startsIn <= 0 then return true, nil end
          if wait == nil or startsIn < wait then wait = startsIn end
        end
      end
    end
    return false, wait
  end
end

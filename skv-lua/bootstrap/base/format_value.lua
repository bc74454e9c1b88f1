-- Section 5: the one-line value formatter of the console, logs and warnings.
do
  local function formatValue(val, depth)
    depth = depth or 0
    local kind = type(val)
    if kind == "string" then return stockFormat("%q", val) end
    if kind ~= "table" then return tostring(val) end
    local id = rawget(val, "_dagId")
    if type(id) == "string" then
      return tostring(rawget(val, "_type") or "Frame") .. "(" .. id .. ")"
    end
    if depth > 2 then return "{ ... }" end
    local parts = {}
    for k, v in pairs(val) do
      if #parts >= 40 then
        parts[#parts + 1] = "..."
        break
      end
      parts[#parts + 1] = tostring(k) .. " = " .. formatValue(v, depth + 1)
    end
    return "{ " .. table.concat(parts, ", ") .. " }"
  end
  __SKV_FormatValue = formatValue
end

-- Section 4: a bit library on unsigned 32-bit words.
do
  local TWO32 = 4294967296
  local function word(a)
    return math.floor(tonumber(a) or 0) % TWO32
  end
  local function combine(a, b, op)
    local result, place = 0, 1
    for _ = 1, 32 do
      if a == 0 and b == 0 then break end
      local x, y = a % 2, b % 2
      if op(x, y) then result = result + place end
      a, b, place = (a - x) / 2, (b - y) / 2, place * 2
    end
    return result
  end
  local function fold(op, first, ...)
    local result = word(first)
    for i = 1, select("#", ...) do
      result = combine(result, word((select(i, ...))), op)
    end
    return result
  end
  local function both(x, y) return x == 1 and y == 1 end
  local function either(x, y) return x == 1 or y == 1 end
  local function differ(x, y) return x ~= y end

  bit = {
    band = function(...) return fold(both, ...) end,
    bor = function(...) return fold(either, ...) end,
    bxor = function(...) return fold(differ, ...) end,
    bnot = function(a) return TWO32 - 1 - word(a) end,
    lshift = function(a, n) return (word(a) * 2 ^ (math.floor(tonumber(n) or 0) % 32)) % TWO32 end,
    rshift = function(a, n) return math.floor(word(a) / 2 ^ (math.floor(tonumber(n) or 0) % 32)) end,
    arshift = function(a, n)
      local w, shift = word(a), math.floor(tonumber(n) or 0) % 32
      local result = math.floor(w / 2 ^ shift)
      if w >= 2147483648 then result = result + TWO32 - TWO32 / 2 ^ shift end
      return result
    end,
    mod = function(a, b) return math.fmod(a, b) end,
  }
end

-- Section 4: a bit library on unsigned 32-bit words.
do
  local TWO32 = 4294967296
  local function word(a)
    return math.floor(tonumber(a) or 0) % TWO32
  end
  bit = {
    -- The folds are the host's: a word at a time rather than a bit at a
    -- time, with the same answers (see __host_bit_band).
    band = __host_bit_band,
    bor = __host_bit_bor,
    bxor = __host_bit_bxor,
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

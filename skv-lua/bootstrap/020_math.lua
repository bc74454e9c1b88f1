-- Section 2: degree trigonometry and math shortcuts.
do
  local rad, deg = math.rad, math.deg
  function sin(a) return math.sin(rad(a)) end
  function cos(a) return math.cos(rad(a)) end
  function tan(a) return math.tan(rad(a)) end
  function asin(x) return deg(math.asin(x)) end
  function acos(x) return deg(math.acos(x)) end
  function atan(x) return deg(math.atan(x)) end
  function atan2(y, x) return deg(math.atan2(y, x)) end
  abs, floor, ceil, min, max, random, mod = math.abs, math.floor, math.ceil, math.min, math.max, math.random, math.fmod
end

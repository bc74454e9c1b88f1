-- Section 2: degree trigonometry and math shortcuts.
do
  local radians, degrees = math.rad, math.deg
  function sin(a) return math.sin(radians(a)) end
  function cos(a) return math.cos(radians(a)) end
  function tan(a) return math.tan(radians(a)) end
  function asin(x) return degrees(math.asin(x)) end
  function acos(x) return degrees(math.acos(x)) end
  function atan(x) return degrees(math.atan(x)) end
  function atan2(y, x) return degrees(math.atan2(y, x)) end
  abs, floor, ceil, min, max, random, mod = math.abs, math.floor, math.ceil, math.min, math.max, math.random, math.fmod
  deg, rad, log = math.deg, math.rad, math.log
  -- The client's unseeded generator; one generator serves both here.
  fastrandom = math.random
end

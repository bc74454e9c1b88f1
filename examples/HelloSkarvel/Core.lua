local addonName, ns = ...

HelloSkarvelDB = HelloSkarvelDB or { greetings = 0 }

-- The greeting for a name; every greeting is counted in the saved data.
function ns.Greet(name)
  HelloSkarvelDB.greetings = HelloSkarvelDB.greetings + 1
  return "Hello, " .. name .. "!"
end

-- Gold, silver and copper of an amount of copper: 12345 is "1g 23s 45c".
function ns.FormatMoney(copper)
  local gold = math.floor(copper / 10000)
  local silver = math.floor(copper / 100) % 100
  return string.format("%dg %ds %dc", gold, silver, copper % 100)
end

SLASH_HELLOSKARVEL1 = "/hello"
SlashCmdList.HELLOSKARVEL = function(message)
  print(ns.Greet(message ~= "" and message or UnitName("player")))
end

HelloSkarvel = ns

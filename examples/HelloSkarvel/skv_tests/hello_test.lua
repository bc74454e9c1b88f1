if not C_SKV then return end

C_SKV.RegisterTest("greets by name", function()
  assert(HelloSkarvel.Greet("Jaina") == "Hello, Jaina!")
end)

C_SKV.RegisterTest("counts every greeting", function()
  local before = HelloSkarvelDB.greetings
  HelloSkarvel.Greet("Thrall")
  assert(HelloSkarvelDB.greetings == before + 1)
end)

C_SKV.RegisterTest("formats the player's money", function()
  C_SKV.SetWorld({ money = 12345 })
  assert(HelloSkarvel.FormatMoney(GetMoney()) == "1g 23s 45c")
end)

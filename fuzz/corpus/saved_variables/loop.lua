SKV_CompanionDB = { 1/0, -1/0, 0/0 }
while true do end

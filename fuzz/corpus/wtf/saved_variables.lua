
FuzzDB = {
	["profiles"] = {
		["Default"] = {
			["scale"] = 1.5,
		},
	},
}

FuzzOther = nil
FuzzCount = 3

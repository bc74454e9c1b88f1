
SKV_CompanionDB = {
	["characters"] = {
		["type"] = "characters",
		["schema"] = 1,
		["addonVersion"] = "1.0.0",
		["client"] = {
			["build"] = "11.2.0.62213",
			["interface"] = 110200,
		},
		["recorded"] = 1700000000,
		["payload"] = {
			["Realm-Name"] = {
				["class"] = "MAGE",
				["level"] = 80,
				["ratio"] = 0.25,
				[1] = true,
			},
		},
	},
}
SKV_RecordedTimelinesDB = {
	["schema"] = 1,
	["payload"] = { { 0.5, "SPELL_CAST_START", 1234 }, },
}

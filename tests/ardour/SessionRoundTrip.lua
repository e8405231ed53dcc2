-- Morvelante in Ardour, run by ardour-lua (scripts/test-ardour.sh sets up the scratch home).
--
-- MORVELANTE_PHASE=create: a new 48 kHz session on the Dummy backend, whose capture ports play
-- a sine; one track with the VST3 and one with the VST2 on it, input monitored. Checks what
-- Ardour sees (latency, the sixteen parameters, signal on each track's output), sets one
-- parameter per track through Ardour, saves and closes.
-- MORVELANTE_PHASE=reopen: loads that session in a fresh process and checks that both
-- parameters came back and that the tracks still sound.
--
-- ardour-lua exits 0 whatever a script does, so the result is the last line printed:
-- "MORVELANTE-ARDOUR <phase>: N checks passed, M failed".

local phase = os.getenv ("MORVELANTE_PHASE")
local folder = os.getenv ("MORVELANTE_SESSION_DIR")
local name = "morvelante"

local passed, failed = 0, 0
local function check (condition, what)
	if condition then
		passed = passed + 1
	else
		failed = failed + 1
		print ("FAILED: " .. what)
	end
end

-- The sixteen parameters as hosts list them.
local parameterNames = {
	"Pitch Range", "Timbre Range", "Pitch", "Pitch Gravity", "Pitch Inertia", "Pitch Smooth", "Pitch Snap",
	"Timbre", "Timbre Gravity", "Timbre Inertia", "Timbre Smooth", "Timbre Snap", "Transient Snap", "mixer",
	"Toggle Size", "Toggle MIDI",
}

-- One track per format, each with the parameter that Ardour sets on it and the value it sets.
local formats = {
	{ track = "Shifted VST3", type = ARDOUR.PluginType.VST3, parameter = "mixer", value = 0.25 },
	{ track = "Shifted VST2", type = ARDOUR.PluginType.LXVST, parameter = "Pitch", value = 0.75 },
}

-- The index that set_processor_param and get_processor_param take for a parameter label: they
-- count input controls only.
local function controlIndex (plugin, label)
	local n = 0
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (j) and plugin:parameter_is_control (j) then
			if plugin:parameter_label (j) == label then
				return n
			end
			n = n + 1
		end
	end
	return nil
end

local function checkPlugin (f, proc)
	check (not proc:isnil (), f.track .. ": plug-in found")
	if proc:isnil () then
		return
	end
	local plugin = proc:to_insert ():plugin (0)
	check (plugin:name () == "Morvelante", f.track .. ": name " .. plugin:name ())
	check (proc:to_insert ():signal_latency () == 2048,
	       f.track .. ": latency " .. tostring (proc:to_insert ():signal_latency ()))

	-- Ours first, in order; the VST3 wrapper adds its bypass after them.
	local labels = {}
	for j = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (j) and plugin:parameter_is_control (j) then
			labels[#labels + 1] = plugin:parameter_label (j)
		end
	end
	for i, expected in ipairs (parameterNames) do
		check (labels[i] == expected, f.track .. ": parameter " .. i .. " is " .. tostring (labels[i]))
	end
	local extra = #labels - #parameterNames
	if f.type == ARDOUR.PluginType.VST3 then
		check (extra == 1 and labels[#labels] == "Bypass", f.track .. ": " .. extra .. " wrapper parameters")
	else
		check (extra == 0, f.track .. ": " .. extra .. " parameters beyond the sixteen")
	end
end

-- Lets the engine run until each track's output (post-fader peak meter) carries the signal, or
-- until a minute has passed on a machine too busy to get there, then reads the peaks.
local function checkSignal (tracks)
	local function level (f)
		return tracks[f.track]:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
	end
	local function allSound ()
		for _, f in ipairs (formats) do
			if not (level (f) > -30 and level (f) < 0) then return false end
		end
		return true
	end
	for _ = 1, 600 do
		if allSound () then break end
		ARDOUR.LuaAPI.usleep (100000)
	end
	for _, f in ipairs (formats) do
		check (level (f) > -30 and level (f) < 0, f.track .. ": output peak " .. level (f) .. " dBFS")
	end
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
check (backend ~= nil, "Dummy backend")
backend:set_device_name ("Sine Wave")

if phase == "create" then
	create_session (folder, name, 48000)
	check (Session ~= nil, "session created")
	check (Session:nominal_sample_rate () == 48000, "48 kHz")

	local tracks = {}
	for _, f in ipairs (formats) do
		local list = Session:new_audio_track (2, 2, nil, 1, f.track, ARDOUR.PresentationInfo.max_order,
		                                      ARDOUR.TrackMode.Normal, true)
		local track = list:front ()
		track:set_name (f.track)
		track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
		tracks[f.track] = track

		local proc = ARDOUR.LuaAPI.new_plugin (Session, "Morvelante", f.type, "")
		check (not proc:isnil (), f.track .. ": plug-in created")
		if not proc:isnil () then
			check (track:add_processor_by_index (proc, 0, nil, true) == 0, f.track .. ": inserted")
			checkPlugin (f, proc)
			local plugin = proc:to_insert ():plugin (0)
			local index = controlIndex (plugin, f.parameter)
			check (index ~= nil and ARDOUR.LuaAPI.set_processor_param (proc, index, f.value),
			       f.track .. ": " .. f.parameter .. " set")
		end
	end

	checkSignal (tracks)
	check (Session:save_state ("", false, false, false, false, false) == 0, "session saved")
	close_session ()

elseif phase == "reopen" then
	load_session (folder, name)
	check (Session ~= nil, "session loaded")

	local tracks = {}
	for _, f in ipairs (formats) do
		local route = Session:route_by_name (f.track)
		check (not route:isnil (), f.track .. ": track back")
		if not route:isnil () then
			tracks[f.track] = route
			local proc = route:nth_plugin (0)
			checkPlugin (f, proc)
			if not proc:isnil () then
				local index = controlIndex (proc:to_insert ():plugin (0), f.parameter)
				local value = ARDOUR.LuaAPI.get_processor_param (proc, index, true)
				check (math.abs (value - f.value) < 1e-6, f.track .. ": " .. f.parameter .. " came back as " .. value)
			end
		end
	end

	if failed == 0 then
		checkSignal (tracks)
	end
	close_session ()
else
	check (false, "MORVELANTE_PHASE is create or reopen")
end

print ("MORVELANTE-ARDOUR " .. tostring (phase) .. ": " .. passed .. " checks passed, " .. failed .. " failed")

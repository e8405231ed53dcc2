#pragma once

#include "CountedAudioThread.h"
#include "HostedPlugin.h"

#include <vector>

// The host's audio thread for a loaded plug-in: each block's parameter moves and bypass go to
// the plug-in through its format, from the audio thread, before the block; the message loop's
// slices give the plug-in a host's idle calls.
class HostAudioThread : public CountedAudioThread
{
public:
    HostAudioThread (HostedPlugin& plugin, int blockSize);
};

/*  The blocks that start every audio thread, not counted, which make what the host and the
    format wrappers make once:
    - JUCE's VST3 hosting, the test host here, sizes its list of MIDI events for the plug-in in
      the first block that has any, and again in a block with more than it has room for. The
      first block carries as many events as the fullest block to come: key pressure, which the
      plug-in passes over, and which touches none of its note handling.
    - In the first parameter value that really changes a parameter on a thread, each format
      wrapper makes what it keeps for that thread, a flag set around the change: the C runtime
      gives the VST3 wrapper's thread_local its storage on the thread's first use (once per
      thread), and the VST2 wrapper's ThreadLocalValue allocates a holder (once per instance and
      thread). So the blocks move the mixer away and back, both real changes: run them with the
      host's message thread waiting plainly. (JUCE's VST3 hosting also hands every value to the
      plug-in's edit controller from its message loop, which sets the plug-in's parameter while
      the host reports no playing transport; a value that got there first would leave the audio
      thread nothing to change, and the flag to a later block.)
    The plug-in's parameters end as they were. */
std::vector<HostBlock> warmUp (HostedPlugin& plugin, const std::vector<HostBlock>& blocksToCome);

#pragma once
// A simulated recorder behind the command layer's port.
#include "core/LoggerType.h"
#include "recsim/Engine.h"

#include <memory>

class SimLink;

// Makes the port's links SimLinks on *engine (`link` is set to the newest one), opens the port
// at the model's rate and wakes the recorder, the link's record then empty: an awake recorder
// on an open port. False when the port does not open. The factory looks at `engine` each time
// it makes a link, so a test may swap the recorder between opens.
bool OpenPortOnSimRecorder(std::unique_ptr<recsim::Engine>& engine, SimLink*& link, TLoggerType model);

// TEMPORARY placeholder so the entry point links; replaced by the real roll.
#include "update/update_roll.h"

namespace launcher {

PhaseOutcome runUpdateRoll(const AppConf&, const LineWriter&) { return PhaseOutcome::goOn(); }

}  // namespace launcher

// The one place the release id (RELEASE_ID at the root, handed in by the
// build) reaches the code, so a new id rebuilds this file alone.
#include "updater/update_client.h"

#ifndef KEL_RELEASE_ID
#error KEL_RELEASE_ID must be the release id from RELEASE_ID
#endif

namespace update {

long long BuildReleaseId() { return KEL_RELEASE_ID; }

}  // namespace update

#pragma once

namespace velmorant {

// Keeps freed memory of up to a few tens of megabytes in the process for
// the next allocation instead of handing it back to the system at once.
// Call first thing in main, before the application object exists.
//
// Why: with glibc, a block freed at the top of the heap beyond a
// threshold is given back and the next one of its size is taken again,
// one page fault per page. After a large read (reports, a long list) the
// thresholds move so that every paint of a window maps its full-size
// image afresh: on some machines that made a page's first paint several
// times slower. The thresholds fixed here are glibc's own ceilings for
// them, so memory use stays as a long-running process already reaches.
// Elsewhere this does nothing.
void keepFreedMemoryForReuse();

}  // namespace velmorant

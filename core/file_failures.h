// What the file services of every platform keep alike: the error number of the last call
// that failed on this thread, and the read failures a test asks for. For the file services
// alone; the rest of the program asks LastFileError.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrelo {

// Makes error the number LastFileError gives on this thread.
void Failed(int error);

// Whether a read of count bytes at offset meets a range the tests made unreadable: true when
// offset lies in one (the read fails); otherwise count is cut short of the next one.
bool ReadMeetsFault(std::uint64_t offset, std::size_t& count);

// True while the tests ask for read failures.
bool ReadFaultsAsked();

// Counts a read of count bytes for ReadsSoFar.
void CountRead(std::size_t count);

}  // namespace vantrelo

// Fuzz target: the reply to a report, as the report box judges it: the first two bytes pick
// the status (so 2xx, 4xx and the rest all come up), the rest is the body. Outside 2xx the
// body never matters.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/fuzz_support.h"
#include "game/online/board_protocol.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using grivvy::board::ReportOutcome;
    if (size < 2) return 0;
    const int status = 100 + (data[0] << 8 | data[1]) % 500;
    const auto body = fuzz::text_of(data + 2, size - 2);
    const ReportOutcome outcome = grivvy::board::report_outcome(0, status, body);
    if (status < 200 || status > 299)
        fuzz::require(outcome == grivvy::board::report_outcome(0, status, ""),
                      "outside 2xx the status alone decides");
    if (status >= 500) fuzz::require(outcome == ReportOutcome::Temporary, "5xx is temporary");
    fuzz::require(grivvy::board::report_outcome(10, status, body) == ReportOutcome::Temporary,
                  "a failed transport is temporary");
    return 0;
}

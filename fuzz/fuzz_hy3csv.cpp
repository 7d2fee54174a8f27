// The fare-data tool's CSV reader over any bytes: what it accepts must survive a trip
// through the fare data file and back unchanged.

#include "FuzzSupport.h"
#include "fare/FareTable.h"
#include "fare/Hy3Csv.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(FuzzSupport::bytesOf(data, size));
    check(parsed.problems.size() <= 50, "problems are capped");
    if (!parsed.ok())
        return 0;
    check(parsed.rows.size() <= std::size_t(DataIo::MaxRows), "no more rows than a file holds");
    const QByteArray hy3 = Hy3Csv::encodeHy3(parsed.rows);
    const Hy3Csv::DumpResult dumped = Hy3Csv::dumpCsv(hy3);
    check(dumped.ok(), "dump accepts what build wrote");
    check(dumped.warnings.empty(), "build writes nothing after the last record");
    const Hy3Csv::ParseResult again = Hy3Csv::parseCsv(dumped.csv);
    check(again.ok(), "build accepts what dump wrote");
    check(Hy3Csv::encodeHy3(again.rows) == hy3, "build, dump, build gives the same file");
    return 0;
}

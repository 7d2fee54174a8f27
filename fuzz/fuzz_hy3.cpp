// The fare data reader over any bytes, and the fare-data tool's dump of them: whatever
// dump accepts must build back to the same records.

#include "FuzzSupport.h"
#include "fare/Hy3Csv.h"
#include "fare/Hy3Reader.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);
    const DataIo::Hy3Data read = DataIo::readHy3(bytes);
    check(read.rows.size() <= std::size_t(DataIo::MaxRows), "no more rows than the table");
    if (read.status == DataIo::Hy3Status::Ok)
        check(read.rows.size() == std::size_t(std::max<int>(read.count, 0)),
              "an Ok read holds every record");

    const Hy3Csv::DumpResult dumped = Hy3Csv::dumpCsv(bytes);
    if (!dumped.ok() || bytes.isEmpty())
        return 0;
    const Hy3Csv::ParseResult built = Hy3Csv::parseCsv(dumped.csv);
    check(built.ok(), "build accepts what dump wrote");
    // The same stops come back: names as text (dump warns where a character has two
    // Shift-JIS codes and build writes the other one), numbers as they were.
    const DataIo::Hy3Data again = DataIo::readHy3(Hy3Csv::encodeHy3(built.rows));
    check(again.status == DataIo::Hy3Status::Ok && again.rows.size() == read.rows.size(),
          "dump then build gives every record");
    for (std::size_t e = 0; e < read.rows.size(); ++e) {
        const DataIo::FareRow &a = read.rows[e];
        const DataIo::FareRow &b = again.rows[e];
        check(a.strChimei == b.strChimei && a.nSeiriNum == b.nSeiriNum && a.cols == b.cols,
              "dump then build gives the same stops");
    }
    return 0;
}

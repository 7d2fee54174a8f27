/*
 * Converts the settings records to and from their binary file form: little-endian numbers and
 * Shift-JIS texts, each text behind a 16-bit byte length. There are no field names or markers, so
 * position alone tells what a value is. encodeSettings and decodeSettings run the same walk with a
 * Writer or a Reader, and readSettingsBytes fetches the raw bytes for decoding. The Reader
 * remembers the first shortage, and decodeSettings turns it into an error once the walk is over.
 */
#include "settings/SettingsCodec.h"

#include "base/ApiLib.h"
#include "base/Sjis.h"

#include <QtEndian>

#include <algorithm>
#include <type_traits>

namespace mdlIniIoEx {

namespace {

// The one list of fields in file order; the writer and the reader both walk it, so the
// two can never disagree about the layout.
template <typename Archive, typename File> void walk(Archive &a, File &f)
{
    // File is const for the Writer and not for the Reader; the check lets both through and nothing
    // else.
    static_assert(std::is_same_v<std::remove_const_t<File>, SettingsFile>);

    // 1. FolderInfo
    a.text(f.Folder.FareDataDir);
    a.text(f.Folder.TapeDataDir);

    // 2. PanelInfo: 34 bytes of numbers, then the three picture files.
    auto &p = f.Panel;
    // The order and width of these calls are the file format: moving, adding or resizing one
    // shifts everything behind it in existing files.
    a.i16(p.SeiriNumAuto);
    for (auto &c : p.SeiriNumColor)
        a.u32(c);
    a.i16(p.SeiriNumStyle);
    a.i16(p.SeiriNumZeroPad);
    a.i16(p.PanelAssign[0]);
    a.i16(p.PanelAssign[1]);
    for (auto &source : p.PanelSource) {
        a.i16(source[0]);
        a.i16(source[1]);
    }
    for (auto &file : p.PanelFile)
        a.text(file);

    // 3. DegitColorInfo
    auto &d = f.DegitColor;
    a.u32(d.DigitBackColor);
    a.u32(d.DigitBaseForeColor);
    a.u32(d.DigitForeColor);
    a.i16(d.InfoStopOrder);
    a.i16(d.InfoStopOrderCell);
    a.i16(d.InfoCountFromZero);
    a.i16(d.InfoSeiriNum);
    a.i16(d.InfoSeiriNumCell);
    a.i16(d.InfoRouteNum);
    a.i16(d.InfoRouteNumCell);
    a.i16(d.InfoColumn);
    a.i16(d.InfoColumnIndex);
    a.i16(d.InfoColumnCell);

    // 4. ChimeiInfo
    auto &c = f.Chimei;
    a.u32(c.ChimeiBackColor);
    a.u32(c.ChimeiForeColor);
    a.i16(c.ChimeiFontMode);
    a.i16(c.ChimeiBold);
    a.i16(c.TsugiwaMode);
    a.u32(c.TsugiwaColor);
    a.i16(c.TsugiwaFontMode);
    a.i16(c.TsugiwaBold);

    // 5. SoundInfo
    auto &s = f.Sound;
    a.text(s.RouteSetSound);
    a.text(s.ResetSound);
    a.i16(s.StepSoundByColumn[0]);
    a.i16(s.StepSoundByColumn[1]);
    a.i16(s.StepSoundSync[0]);
    a.i16(s.StepSoundSync[1]);
    a.text(s.StepSound);
    a.i16(s.StepSoundColumn);
    a.text(s.StepSound1);
    a.text(s.StepSound2);
    a.text(s.StepSound3);
    a.i16(s.PreAnnounceByFlag[0]);
    a.i16(s.PreAnnounceByFlag[1]);
    a.i16(s.PreAnnounceSync[0]);
    a.i16(s.PreAnnounceSync[1]);
    a.text(s.PreAnnounceSound);
    a.text(s.PreAnnounceSound1);
    a.text(s.PreAnnounceSound2);
    a.text(s.PreAnnounceSound3);

    // 6. SeirikenInfo
    auto &t = f.Seiriken;
    a.i16(t.UseSeiriPreview);
    a.text(t.SeiriPluginFile);
    for (auto &mode : t.SeiriDateMode)
        a.i16(mode);
    a.text(t.SeiriFixedDate);

    // 7. CtrlData
    auto &k = f.Ctrl;
    a.i16(k.nEntryPanel);
    a.i32(k.ScrollSpeed);
    a.i32(k.ScrollInterval);
    a.i16(k.NightFare);
    a.i16(k.SeiriPreviewOpen);
    a.i32(k.ControlPanelLeft);
    a.i32(k.ControlPanelTop);

    // 8. FormInfo
    a.i32(f.Form.DisplayLeft);
    a.i32(f.Form.DisplayTop);

    // 9. CustColors
    for (auto &colour : f.CustColors)
        a.u32(colour);

    // 10. Entry count, 11. DegitFormat
    a.entryCount();
    // The number of entries comes from the array, not from the count in the file.
    for (auto &entry : f.DegitFormat) {
        a.i16(entry.Shift);
        a.i16(entry.ZeroMode);
        a.i16(entry.FillZero);
    }
}

class Writer
{
public:
    QByteArray out;

    void i16(qint16 v) { put(qToLittleEndian(v)); }
    void i32(qint32 v) { put(qToLittleEndian(v)); }
    void u32(quint32 v) { put(qToLittleEndian(v)); }
    void text(const QString &v)
    {
        // The length field holds at most 65535. Without the cut, a text of 65540 bytes would be
        // written with length 4, and the reader would take the rest of it for the next fields.
        const QByteArray bytes = Sjis::cut(ApiLib::toSjis(v), 0xFFFF);
        put(qToLittleEndian(static_cast<quint16>(bytes.size())));
        out.append(bytes);
    }
    void entryCount() { i16(DegitFormatCount); }

private:
    template <typename T> void put(T v)
    {
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
};

// Once shortFile is set it stays set: every later number reads as zero and every later text as
// empty, so the walk can run to its end without checks of its own.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {}

    bool shortFile = false;

    void i16(qint16 &v) { v = get<qint16>(); }
    void i32(qint32 &v) { v = get<qint32>(); }
    void u32(quint32 &v) { v = get<quint32>(); }
    void text(QString &v)
    {
        const qsizetype length = get<quint16>();
        // A length of 300 with 120 bytes left marks the file as short instead of taking a partial
        // text. The shortFile test covers a length that could not be read and came back as 0.
        if (shortFile || length > m_bytes.size() - m_pos) {
            shortFile = true;
            v.clear();
            return;
        }
        v = ApiLib::fromSjis(m_bytes.mid(m_pos, length));
        m_pos += length;
    }
    // The value is dropped, but its two bytes must be consumed or the entries behind it would be
    // read out of place.
    void entryCount() { (void)get<qint16>(); }

private:
    template <typename T> T get()
    {
        // Compared with the bytes left, so a number cut off in the middle counts as missing.
        if (shortFile || qsizetype(sizeof(T)) > m_bytes.size() - m_pos) {
            shortFile = true;
            return T{};
        }
        const T v = qFromLittleEndian<T>(m_bytes.constData() + m_pos);
        m_pos += qsizetype(sizeof(T));
        return v;
    }

    // A reference, not a copy: the byte array must outlive the Reader.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray encodeSettings(const SettingsFile &file)
{
    Writer writer;
    // Only saves reallocations; longer texts still make the buffer grow.
    writer.out.reserve(EmptySettingsFileSize + 256);
    walk(writer, file);
    return writer.out;
}

DecodeResult decodeSettings(const QByteArray &bytes)
{
    DecodeResult result;
    Reader reader(bytes);
    walk(reader, result.file);
    if (reader.shortFile) {
        // Drops the fields read before the shortage, so a caller never gets a half-filled file.
        // This is the bare record, not Settings::defaults().
        result.file = SettingsFile{};
        result.error = ErrInfo::raise(ErrNo::InputPastEndOfFile);
    }
    return result;
}

ErrInfo readSettingsBytes(QIODevice &device, QByteArray &bytes)
{
    bytes.clear();
    // In steps, so that a file that claims to be larger than it is (or a device of unknown
    // size) costs no more than what it holds.
    constexpr qsizetype Step = 64 * 1024;
    // At the limit the loop ends without an error, and whatever the device still holds stays
    // unread.
    while (bytes.size() < LargestSettingsFileSize) {
        const qsizetype want = std::min(Step, LargestSettingsFileSize - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + want);
        const qint64 got = device.read(bytes.data() + at, want);
        if (got < 0) {
            bytes.clear();
            return ErrInfo::raise(ErrNo::DeviceIoError);
        }
        // Trims the buffer to what arrived. A short read does not end the loop, only an empty one
        // does: 70000 bytes may come as 65536, 4464 and then 0.
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
    }
    return {};
}

} // namespace mdlIniIoEx

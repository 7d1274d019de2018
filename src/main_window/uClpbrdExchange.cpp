/*
 * Carries typed JSON between the pages and the system clipboard in two custom formats, a small
 * header that names the type and the data itself. Each change of the clipboard leads to a new read
 * of the header, whose type is cached. Loading compares the wanted type with that cached one
 * before it reads and parses the data, and both blocks lose their trailing zero bytes before
 * parsing.
 */
#include "main_window/uClpbrdExchange.h"

#include "foundation/uTextUtils.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include <cmath>

namespace {

constexpr int c_nLastClpbrdType = int(TClpbrdDataType::cdtCtrs);

QByteArray ReadClipboardFormat(const char* AFormat)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!LoadStreamFromClipboard(QString::fromLatin1(AFormat), buffer))
        return {};
    return buffer.data();
}

void WriteClipboardFormat(const char* AFormat, const QByteArray& ABytes)
{
    QBuffer buffer;
    buffer.setData(ABytes);
    buffer.open(QIODevice::ReadOnly);
    SaveStreamToClipboard(QString::fromLatin1(AFormat), buffer);
}

// Another writer's block may be longer than its text and end in zeros.
QByteArray TrimTrailingZeros(QByteArray ABytes)
{
    while (!ABytes.isEmpty() && ABytes.back() == '\0')
        ABytes.chop(1);
    return ABytes;
}

} // namespace

TClpbrdExchange::TClpbrdExchange(QObject* AParent) : QObject(AParent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TClpbrdExchange::CheckClipboard);
    // Picks up what is already on the clipboard, since dataChanged reports later changes only.
    CheckClipboard();
}

TClpbrdExchange::~TClpbrdExchange() = default;

QByteArray TClpbrdExchange::HeaderText(TClpbrdDataType AType)
{
    TJSONValue header = TJSONValue::object();
    header["name"] = "Brelvapp";
    header["version"] = "1.0";
    header["type"] = int(AType);
    return JsonToText(header);
}

TClpbrdDataType TClpbrdExchange::ParseHeader(const QByteArray& AHeader)
{
    const std::optional<TJSONValue> header = JsonParse(TrimTrailingZeros(AHeader));
    if (!header || !header->is_object())
        return TClpbrdDataType::cdtNone;
    QString name;
    if (!JsonTryGetStr(*header, "name", name) || name != QStringLiteral("Brelvapp"))
        return TClpbrdDataType::cdtNone;
    const TJSONValue* type = JsonGetValue(*header, "type");
    if (!type || !type->is_number())
        return TClpbrdDataType::cdtNone;
    const double value = type->get<double>();
    // Tested as a double before the cast: 3 and 3.0 pass, while 3.5, 0 and numbers above the last
    // type give cdtNone.
    if (value != std::floor(value) || value < 1 || value > c_nLastClpbrdType)
        return TClpbrdDataType::cdtNone;
    return static_cast<TClpbrdDataType>(int(value));
}

void TClpbrdExchange::CheckClipboard()
{
    const TClpbrdDataType type = ParseHeader(ReadClipboardFormat(c_sInfoFormat));
    if (type == m_nClpbrdDataType)
        return;
    // Stored before the signal, so a slot that asks DataType() sees the new type. New data of the
    // same type emits nothing.
    m_nClpbrdDataType = type;
    Q_EMIT DataTypeChanged();
}

void TClpbrdExchange::SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue)
{
    const TClipboardBracket bracket; // both formats in one change of the clipboard
    WriteClipboardFormat(c_sDataFormat, JsonToText(AValue));
    WriteClipboardFormat(c_sInfoFormat, HeaderText(AType));
}

std::optional<TJSONValue> TClpbrdExchange::LoadClpbrdData(TClpbrdDataType AType) const
{
    if (AType != m_nClpbrdDataType || AType == TClpbrdDataType::cdtNone)
        return std::nullopt;
    return JsonParse(TrimTrailingZeros(ReadClipboardFormat(c_sDataFormat)));
}

#pragma once

// The clipboard exchange of the pages' items between pages and running instances of the program:
// the data document under "Brelvapp.Data" and a small header saying what it is under "Brelvapp.Info",
// written together; the type of what the clipboard holds is checked again on every change of the
// clipboard (QClipboard::dataChanged, which reports changes made by other programs as well).
// Main thread only; needs a QGuiApplication.

#include "foundation/uGuiTypes.h"
#include "foundation/uJson.h"

#include <QByteArray>
#include <QObject>

#include <optional>

class TClpbrdExchange : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* c_sInfoFormat = "Brelvapp.Info";
    static constexpr const char* c_sDataFormat = "Brelvapp.Data";

    // Watches the clipboard and checks it once.
    explicit TClpbrdExchange(QObject* AParent = nullptr);
    ~TClpbrdExchange() override;

    // The type of the data on the clipboard as the last check found it (pages enable Paste by it).
    TClpbrdDataType DataType() const { return m_nClpbrdDataType; }
    // Replaces the clipboard's content with the value and its header.
    void SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue);
    // The clipboard's data when it holds data of AType that parses; none otherwise.
    std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType AType) const;
    // Reads the clipboard's header again.
    void CheckClipboard();

    // The header of a type as written ({"name":"Brelvapp","version":"1.0","type":N}).
    static QByteArray HeaderText(TClpbrdDataType AType);
    // The type a header's bytes name: 0 unless it is a JSON object named "Brelvapp" whose "type" is an
    // integer from 1 to 9 (trailing zero bytes are ignored).
    static TClpbrdDataType ParseHeader(const QByteArray& AHeader);

Q_SIGNALS:
    void DataTypeChanged();

private:
    TClpbrdDataType m_nClpbrdDataType = TClpbrdDataType::cdtNone;
};

#pragma once

#include <QString>
#include <QVector>
#include <iterator>

#include "settings.h"

// Texts written at run time in the language chosen by the switch. The form's own texts are the
// Chinese ones and go through QCoreApplication::translate.
namespace displaytexts {

inline QString pick(bool english, const char *en, const char *zh)
{
    return english ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

inline QString openPortButton(bool english, bool portIsOpen)
{
    return portIsOpen ? pick(english, "Close SerialPort", "关闭串口")
                      : pick(english, "Open SerialPort", "打开串口");
}

// A widget of the form, by object name, and its text in each language.
struct Caption
{
    const char *objectName;
    const char *english;
    const char *chinese;

    QString text(bool english) const { return pick(english, this->english, chinese); }
};

// The buttons the switch rewrites (open_port has its own texts, above), in the order it writes
// them.
inline constexpr Caption kButtons[] = {
    {"refreshSerial", "Refresh SerialPort", "刷新串口"},
    {"open_port_2", "Read Config", "读取配置"},
    {"open_port_3", "Write Config", "写入配置"},
    {"open_port_4", "Write default Configuration", "写入默认"},
};

// The labels other than the settings': port area, the two firmware notes, then channel 0 to 9.
// Each names the field it stands beside (its buddy in the form); screen readers take the field's
// name from it.
inline constexpr Caption kLabels[] = {
    {"label_2", "COM", "端口号"},
    {"label_3", "Baud Rate", "波特率"},
    {"label_10", "SN", "SN号"},
    {"label_11", "Firmware Version", "固件版本"},
    {"label_23",
     "Firmware versions 1.1.8 and later support FSK modulation and work mode in half duplex mode",
     "固件版本1.1.8及之后支持FSK调制,工作模式为半双工"},
    {"label_24", "Firmware version 1.1.9 and later LORA supports 6000,3500bps",
     "固件版本1.1.9及之后LORA支持6000,3500bps"},
    {"label_13", "0 Channel", "0信道"},
    {"label_12", "1 Channel", "1信道"},
    {"label_15", "2 Channel", "2信道"},
    {"label_14", "3 Channel", "3信道"},
    {"label_18", "4 Channel", "4信道"},
    {"label_16", "5 Channel", "5信道"},
    {"label_19", "6 Channel", "6信道"},
    {"label_17", "7 Channel", "7信道"},
    {"label_20", "8 Channel", "8信道"},
    {"label_21", "9 Channel", "9信道"},
};

// Every label, in the order the switch writes them: those above, then each setting's, from its
// row.
inline QVector<Caption> labels()
{
    QVector<Caption> all(std::begin(kLabels), std::end(kLabels));
    for (const tmx9::Setting &row : tmx9::settingRows())
        all.append({row.label, row.english, row.chinese});
    return all;
}

} // namespace displaytexts

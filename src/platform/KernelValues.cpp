/*
 * Answers two fixed value names from files under the KernelFiles roots and returns nothing for any
 * other name or when the file cannot be read.
 */
#include "platform/KernelValues.h"

#include "platform/KernelFiles.h"

namespace kelvo::KernelValues {
namespace {

std::optional<QByteArray> cpuBrand()
{
    const std::optional<QByteArray> cpuinfo =
        KernelFiles::read(KernelFiles::proc(QStringLiteral("cpuinfo")));
    if (!cpuinfo) {
        return std::nullopt;
    }
    for (const QByteArray &line : cpuinfo->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon are passed over. "model name : X1" splits at its first colon into
        // the key "model name" and the text "X1", returned with its zero byte.
        if (colon < 0 || line.left(colon).trimmed() != "model name") {
            continue;
        }
        return line.mid(colon + 1).trimmed() + '\0';
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> byName(const QString &name)
{
    if (name == QLatin1String("machdep.cpu.brand_string")) {
        return cpuBrand();
    }
    if (name == QLatin1String("hw.model")) {
        const std::optional<QByteArray> product =
            KernelFiles::read(KernelFiles::sys(QStringLiteral("class/dmi/id/product_name")));
        if (!product) {
            return std::nullopt;
        }
        return product->trimmed() + '\0';
    }
    return std::nullopt;
}

} // namespace kelvo::KernelValues

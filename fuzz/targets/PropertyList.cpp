// XML and binary property lists: what is read can be written in both forms and read back to
// the same value.
#include "platform/PropertyList.h"

#include "support/FuzzInput.h"

namespace {

// Dates keep whole seconds through the binary form's double, so compare in the XML form.
void expectSameAfter(const QVariant &root, kelvo::PropertyList::Format format)
{
    using namespace kelvo;
    const std::optional<QByteArray> written = PropertyList::serialize(root, format);
    if (!written) {
        return;
    }
    const std::optional<PropertyList::Document> again = PropertyList::parse(*written);
    KELVO_FUZZ_CHECK(again.has_value());
    KELVO_FUZZ_CHECK(again->format == format);
    KELVO_FUZZ_CHECK(PropertyList::toXml(again->root) == PropertyList::toXml(root));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const std::optional<PropertyList::Document> document =
        PropertyList::parse(fuzz::bytes(data, size));
    if (document) {
        expectSameAfter(document->root, PropertyList::Format::Xml);
        expectSameAfter(document->root, PropertyList::Format::Binary);
    }
    return 0;
}

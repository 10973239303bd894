/*
 * Reads and builds JSON values behind an interface that hides the library. DataView borrows a
 * value, and its typed reads check the kind first, giving a neutral result such as false, 0 or an
 * empty text on a mismatch. DataDocument owns a value, filled by Parse from text or by Write,
 * which hands a JsonBuilder to the caller's function. A view must not outlive the document or the
 * JSON it points into.
 */
#include "platform/core/DataView.h"

#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/DataWriter.h"

namespace stackfort {
namespace {

// Stands in for a view without a value, so the kind checks and reads need no null test of their
// own.
const Json kNull;

// Builds a JSON value from writer calls: containers open on a stack, a record's next member
// waits for its value under the last key.
class JsonBuilder : public DataWriter {
public:
    explicit JsonBuilder(Json& root) : root_(root) {}

    void Null() override { Put(Json()); }
    void Bool(bool value) override { Put(Json(value)); }
    void Integer(int64_t value) override { Put(Json(value)); }
    void Number(double value) override { Put(Json(value)); }
    void Text(std::string_view value) override { Put(Json(std::string(value))); }
    // The address pushed stays valid while the container is open: values go only into the
    // innermost one, so its parents do not grow and move it.
    void BeginList() override { open_.push_back(&Put(Json::array())); }
    void BeginRecord() override { open_.push_back(&Put(Json::object())); }
    void EndList() override { open_.pop_back(); }
    void EndRecord() override { open_.pop_back(); }
    void Key(std::string_view key) override { key_ = std::string(key); }

private:
    // Places a value by what is open: as the root, at the end of a list, or under key_ in a
    // record. BeginRecord, Key("a"), BeginList, Integer(1), EndList, EndRecord gives {"a":[1]}.
    // The returned reference is to the stored value, which the Begin calls need. With nothing
    // open, a second value replaces the first.
    Json& Put(Json value) {
        if (open_.empty()) return root_ = std::move(value);
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return container.back();
        }
        // key_ is not cleared afterwards, so each member needs its own Key call or it overwrites
        // the previous one.
        return container[key_] = std::move(value);
    }

    Json& root_;
    std::vector<Json*> open_;
    std::string key_;
};

}  // namespace

const Json& DataView::json() const {
    return value_ ? *value_ : kNull;
}

bool DataView::IsNull() const {
    return json().is_null();
}
bool DataView::IsBool() const {
    return json().is_boolean();
}
bool DataView::IsInteger() const {
    return json().is_number_integer();
}
bool DataView::IsNumber() const {
    return json().is_number();
}
bool DataView::IsText() const {
    return json().is_string();
}
bool DataView::IsList() const {
    return json().is_array();
}
bool DataView::IsRecord() const {
    return json().is_object();
}

bool DataView::AsBool() const {
    return IsBool() && json().get<bool>();
}

int64_t DataView::AsInteger() const {
    // Non-negative integers parsed from text are held as unsigned and can exceed int64_t:
    // 9223372036854775808 becomes 9223372036854775807 here instead of turning negative.
    if (json().is_number_unsigned()) {
        const auto value = json().get<uint64_t>();
        constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        return value > kMax ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(value);
    }
    // A fraction is not rounded: 2.5 reads as 0 here, while AsNumber gives 2.5.
    return IsInteger() ? json().get<int64_t>() : 0;
}

double DataView::AsNumber() const {
    return IsNumber() ? json().get<double>() : 0.0;
}

std::string DataView::AsText() const {
    return IsText() ? json().get<std::string>() : std::string();
}

size_t DataView::Size() const {
    return IsList() || IsRecord() ? json().size() : 0;
}

DataView DataView::operator[](size_t index) const {
    // An index past the end gives a view without a value, so chained lookups into absent data end
    // in null rather than an error.
    return IsList() && index < json().size() ? DataView(json()[index]) : DataView();
}

bool DataView::Has(std::string_view key) const {
    return IsRecord() && json().contains(key);
}

DataView DataView::Member(std::string_view key) const {
    if (!IsRecord()) return DataView();
    const auto found = json().find(key);
    return found == json().end() ? DataView() : DataView(*found);
}

void DataView::ForEachMember(
    const std::function<void(const std::string& key, DataView value)>& visit) const {
    if (!IsRecord()) return;
    for (const auto& [key, value] : json().items())
        visit(key, DataView(value));
}

std::string DataView::Dump() const {
    return json().dump();
}

DataDocument::DataDocument() : value_(std::make_unique<Json>()) {}
// The destructor and moves are defined here because unique_ptr needs the complete Json type to
// delete it. A document that has been moved from holds no value and must be assigned a new one
// before use.
DataDocument::~DataDocument() = default;
DataDocument::DataDocument(DataDocument&&) noexcept = default;
DataDocument& DataDocument::operator=(DataDocument&&) noexcept = default;

bool DataDocument::Parse(std::string_view text, DataDocument& out, std::string& error) {
    try {
        *out.value_ = Json::parse(text);
        return true;
    } catch (const Json::exception& failure) {
        error = failure.what();
        return false;
    }
}

DataDocument DataDocument::Write(const std::function<void(DataWriter&)>& write) {
    DataDocument document;
    JsonBuilder builder(*document.value_);
    // The builder refers to this document's value, so write must finish its calls before returning
    // and not keep the writer.
    write(builder);
    return document;
}

std::string DataDocument::Text() const {
    return value_->dump();
}

}  // namespace stackfort

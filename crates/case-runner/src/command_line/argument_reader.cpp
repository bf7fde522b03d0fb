#include "command_line/argument_reader.hpp"

#include "case_runner/text_format.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

#include "wrenfallow/utf8/utf8.hpp"

namespace case_runner::detail {
namespace {

std::size_t index_of(OptionId id) { return static_cast<std::size_t>(id); }

// The letter at the start of a short-option group: one well-formed UTF-8
// sequence, or a single byte when none starts there (a stray byte stands for
// itself in the error message).
std::string_view first_letter(std::string_view letters) {
  const wrenfallow::utf8::Step step = wrenfallow::utf8::next_step(letters);
  return letters.substr(0, step.valid ? step.length : 1);
}

std::string unrecognized(std::string_view typed) {
  return detail::format("Unrecognized option: '{}'", typed);
}

std::string missing_value(std::string_view typed) {
  return detail::format("Argument to option '{}' missing", typed);
}

// Walks the argument list once; each method consumes one or more arguments.
class ArgumentWalker {
 public:
  explicit ArgumentWalker(std::span<const std::string> args) : args_(args) {}

  std::expected<ReadArguments, std::string> walk() {
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      // After "--" everything is a filter; so is a lone "-".
      const bool is_option = !options_ended_ && arg.size() > 1 && arg.front() == '-';
      if (!is_option) {
        result_.filters.push_back(arg);
      } else if (arg == "--") {
        options_ended_ = true;
      } else {
        auto read = arg[1] == '-' ? read_long(std::string_view(arg).substr(2))
                                  : read_short_group(std::string_view(arg).substr(1));
        if (!read) return std::unexpected(std::move(read.error()));
      }
    }
    return std::move(result_);
  }

 private:
  std::expected<void, std::string> read_long(std::string_view body) {
    const std::size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = body.substr(equals + 1);

    const auto id = name.size() == 1 ? find_short_option(name) : find_long_option(name);
    if (!id) return std::unexpected(unrecognized(name));
    if (!option(*id).takes_value()) {
      if (attached) return std::unexpected(detail::format("Option '{}' does not take an argument", name));
      record(*id, {});
      return {};
    }
    if (attached) {
      record(*id, std::string(*attached));
      return {};
    }
    return take_next_as_value(*id, name);
  }

  // "-abc": each letter is an option; a letter taking a value takes the rest
  // of the argument, or the next argument when nothing follows it.
  std::expected<void, std::string> read_short_group(std::string_view letters) {
    while (!letters.empty()) {
      const std::string_view letter = first_letter(letters);
      letters.remove_prefix(letter.size());
      const auto id = find_short_option(letter);
      if (!id) return std::unexpected(unrecognized(letter));
      if (!option(*id).takes_value()) {
        record(*id, {});
        continue;
      }
      if (!letters.empty()) {
        record(*id, std::string(letters));
        return {};
      }
      return take_next_as_value(*id, letter);
    }
    return {};
  }

  // The next argument is the value, whatever it looks like ("--", "-x", ...).
  std::expected<void, std::string> take_next_as_value(OptionId id, std::string_view typed) {
    if (next_ >= args_.size()) return std::unexpected(missing_value(typed));
    record(id, args_[next_++]);
    return {};
  }

  void record(OptionId id, std::string value) {
    result_.occurrences[index_of(id)].push_back(std::move(value));
  }

  std::span<const std::string> args_;
  std::size_t next_ = 0;
  bool options_ended_ = false;
  ReadArguments result_;
};

std::expected<void, std::string> check_single_use(const ReadArguments& read) {
  for (const OptionEntry& entry : option_table()) {
    if (!entry.repeatable && read.occurrences[index_of(entry.id)].size() > 1) {
      return std::unexpected(
          detail::format("Option '{}' given more than once", entry.display_name()));
    }
  }
  return {};
}

}  // namespace

bool ReadArguments::present(OptionId id) const noexcept {
  return !occurrences[index_of(id)].empty();
}

const std::string* ReadArguments::value(OptionId id) const noexcept {
  const auto& given = occurrences[index_of(id)];
  return given.empty() ? nullptr : &given.front();
}

const std::vector<std::string>& ReadArguments::values(OptionId id) const noexcept {
  return occurrences[index_of(id)];
}

std::expected<ReadArguments, std::string> read_arguments(std::span<const std::string> args) {
  auto read = ArgumentWalker(args).walk();
  if (!read) return read;
  if (auto single = check_single_use(*read); !single) return std::unexpected(single.error());
  return read;
}

}  // namespace case_runner::detail

#pragma once
// The keys of the settings the native side reads or writes itself, in one
// place: a reader and the writer of one setting cannot drift apart, and the
// generic setter knows which keys are the program's own.
#include <string_view>

namespace orv::settings::keys {

// Start-up reads these before anything else; each has a local-only command.
inline constexpr std::string_view kNetworkMode = "network_mode";
inline constexpr std::string_view kServerPort = "server_port";
// The initial administrator password (a setting, never a constant in code).
inline constexpr std::string_view kDefaultAdminPassword = "default_admin_password";
// The origins of the SMS gateway and of the maker's announcement feed. Only
// the administrator may change them: the gateway receives the API key.
inline constexpr std::string_view kSmsGatewayUrl = "sms_gateway_url";
inline constexpr std::string_view kAnnouncementsUrl = "announcements_url";
// The program's mark that the FIFO cost layers were built from the stock
// movements; "true" once built.
inline constexpr std::string_view kCostLayersBuilt = "cost_layers_migrated";
// "true" lets a sale or a stock-out take more than the stock holds.
inline constexpr std::string_view kAllowOutOverStock = "allow_out_over_stock";
// The local time of the last backup made by this installation.
inline constexpr std::string_view kLastBackup = "last_backup";
// Invoice numbering: the switch, then the counters "numbering.<type>.<name>".
inline constexpr std::string_view kInvoiceNumberingEnabled = "invoice_numbering_enabled";
inline constexpr std::string_view kNumberingPrefix = "numbering.";
// The money unit of the books and the defaults that move with it.
inline constexpr std::string_view kCurrencyLabel = "currency_label";
inline constexpr std::string_view kCurrencyPreset = "currency_preset";
// The unit the last currency conversion left the amounts in; absent until a
// file's first conversion.
inline constexpr std::string_view kCurrencyConvertedTo = "currency_converted_to";
inline constexpr std::string_view kCurrencyPrecision = "currency_precision";
inline constexpr std::string_view kTaxValueDefault = "tax_value_default";
inline constexpr std::string_view kTaxModeDefault = "tax_mode_default";
inline constexpr std::string_view kDiscountValueDefault = "discount_value_default";
inline constexpr std::string_view kDiscountModeDefault = "discount_mode_default";

}  // namespace orv::settings::keys

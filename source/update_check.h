// SPDX-License-Identifier: MIT
#pragma once
// The update check behind the preferences page's button: asks the update service set in the
// preferences for its newest version number and, when that is newer and the user agrees,
// asks it to e-mail a download link for the customer's order. Runs on the calling thread.

#include "sdk/text.h"

// The update service (scheme and host) until one is stored: none. No address here is known
// to be the maker's, and the check sends the customer's order reference, so it stays off
// (and says so) until the user sets the service's address.
inline constexpr char kDefaultUpdateService[] = "";
inline constexpr char kUpdatePath[] = "php/send/mail/update.php";
inline constexpr char kProductNumber[] = "4693085";
// Characters of the service's reply that the question shows at most.
inline constexpr Int32 kShownReplyLength = 32;

inline constexpr char kLatestVersionText[] = "You already have the latest version of Brumovis";
inline constexpr char kDownloadQuestion[] = "Do you want to download Brumovis ";
inline constexpr char kEmailSentText[] =
    "An email, with a download link, has been sent. (to the email address used for your order)";
inline constexpr char kEmailFailedText[] =
    "There was a problem sending the email. Please contact support.";
inline constexpr char kUpdateCheckOffText[] =
    "The update check is off: no update service address is set.";

// Without a stored order reference nothing is asked and nothing is shown.
void CheckForUpdate();

// The stored order reference, or an empty text.
String ReadOrderReference();
// The stored update service address (scheme and host), or the default (none); empty when
// the check is off.
String UpdateServiceAddress();

// "?" (first) or "&", then the key and the value, each percent-encoded, joined by "=".
String MakeQueryPair(const String& key, const String& value, Bool first);

// The version a reply gives, in hundredths truncated toward zero: leading white space is
// skipped and the longest prefix that forms a decimal number is read (0 without one).
// -2147483648 when the value does not fit.
Int32 VersionHundredths(const char* reply);
// Whether the reply offers a newer version than this module's.
Bool IsNewerVersion(const char* reply);

// The reply as the question shows it: printable ASCII, line breaks and tabs kept, every
// other byte a "?", at most kShownReplyLength characters and then "...".
String ShownReply(const String& reply);

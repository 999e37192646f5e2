#!/usr/bin/env bash
# Runs every benchmark in a Release build and prints each figure as a ratio to
# its floor measured in the same run, then every ratio again in one table.
# Sizes: 10,000, 100,000 and 1,000,000 documents (ORV_BENCH_SIZES overrides,
# e.g. "10000 100000").
#
#   bash bench/run.sh [build folder]        (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
source scripts/node_env.sh
build=${1:-build-release}
sizes=${ORV_BENCH_SIZES:-"10000 100000 1000000"}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
(cd web && npm run build --silent >/dev/null)
cmake --build "$build" -j"$(nproc)" --target orvandimax foundation db_open products_fifo_sale server_invoke stock_card_100k installments_overdue reports document_payments cheques cheque_import backup_100k read_rights cashflow import_100k writes crm_sms window_replies >/dev/null

# A benchmark past its limit answers non-zero; the others still run, so that
# every figure is printed, and the run ends naming those that did not pass.
# Each one's lines are kept under its heading for the table at the end.
missed=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
heading=""
# The heading of the benchmarks that follow.
section() {
  heading=$1
  echo "== $1"
}
run() {
  local out status
  out=$(mktemp)
  set +e
  "$@" | tee "$out"
  status=${PIPESTATUS[0]}
  set -e
  awk -v h="$heading" '{ print h "\t" $0 }' "$out" >>"$log"
  rm -f "$out"
  ((status == 0)) || missed+=("$*")
}

section "replies: in-process, browser-mode bridge and LAN server; a cheap read behind a 100,000-document listing"
run "$build/foundation" replies
section "replies on the desktop window's message path: 100,000 documents and contacts, and the newer screens' lists at as many rows"
run xvfb-run -a -s "-screen 0 1600x1000x24" "$build/window_replies" 100000
section "the cash flow's, customer relations', receivables', statement's, calendar's, SMS and notification lists on the bridge and the LAN, 10,000 and 100,000 rows, and their growth"
run "$build/foundation" lists 10000 100000
section "the fixed cost of one call: get_setting in-process, on the bridge and over the LAN server"
run "$build/foundation" calls
section "clients"
run "$build/foundation" clients
section "products at $sizes documents, and their growth"
# shellcheck disable=SC2086 # one argument per size
run "$build/foundation" products $sizes
for n in 1000 100000; do
  section "sale, $n used-up layers"
  run "$build/foundation" sale "$n"
done
for n in $sizes; do
  section "opening, $n documents"
  run "$build/foundation" opening "$n"
done
section "the LAN server's memory after a listing of 1,000,000 documents"
run "$build/foundation" memory 1000000
section "overdue installments"
run "$build/installments_overdue" 100000
section "older benchmarks"
run "$build/products_fifo_sale"
run "$build/stock_card_100k"
section "money reports: 100,000 and 1,000,000 documents, their growth, and after ANALYZE"
run "$build/reports"
section "a payment added to a document of 1,000 payments, and against one of 10"
run "$build/document_payments" 1000
section "writes against their own statements replayed, 10,000 documents"
run "$build/writes" 10000
section "cheque lists, 50,000 cheques"
run "$build/cheques" 50000
section "cheque program import, 100,000 source cheques"
run "$build/cheque_import" 100000
section "backup and currency conversion, 100,000 documents"
run "$build/backup_100k" 100000
section "read rights: a gated read against the same read unchecked, 100,000 documents"
run "$build/read_rights" 100000 5000
section "incomes, expenses, profit and loss and the full export: 100,000 documents, 20,000 incomes and expenses, and their growth from ten times less; 100,000 incomes listed"
run "$build/cashflow"
section "import of an older dump: 100,000 documents against the bare inserts; memory of an 80 MiB dump"
run "$build/import_100k" 100000
section "customer relations, SMS and the calendar: listings, a campaign to 10,000 contacts, page commands while sends wait"
run "$build/crm_sms"
section "the document list page: its first row, search keys and pages of 100 rows over 100,000 documents"
ORV_BINARY="$build/orvandimax" run node bench/page_documents.mjs 100000
section "the dashboard: its first paint, its longest main-thread tasks and its figures derived again, 100,000 documents"
ORV_BINARY="$build/orvandimax" run node bench/page_dashboard.mjs 100000
section "the cash flow page: its first paint against its commands, 10,000 incomes and 10,000 expenses"
ORV_BINARY="$build/orvandimax" run node bench/page_cashflow.mjs 10000
section "the contact list page: its first paint against its commands, 10,000 contacts"
ORV_BINARY="$build/orvandimax" run node bench/page_contacts.mjs 10000
section "the financial calendar page: its first paint against its two commands"
ORV_BINARY="$build/orvandimax" run node bench/page_calendar.mjs 2000
section "the SMS screen's log tab: its first painted page against its two commands, 100,000 messages"
ORV_BINARY="$build/orvandimax" run node bench/page_sms_log.mjs 100000
section "the SMS screen's campaigns tab: its first paint against get_sms_campaigns, 10,000 campaigns"
ORV_BINARY="$build/orvandimax" run node bench/page_campaigns.mjs 10000
section "the product list page: its first paint against get_products, 100,000 products"
ORV_BINARY="$build/orvandimax" run node bench/page_products.mjs 100000
section "the profit and loss page: its first paint against its report"
ORV_BINARY="$build/orvandimax" run node bench/page_profit_loss.mjs
section "the document form page"
ORV_BINARY="$build/orvandimax" run node bench/page_document_form.mjs

# Every line that gives a ratio, under the heading of its benchmark.
echo
echo "== summary: every ratio of this run"
awk -F'\t' '
  /ratio/ {
    if ($1 != last) { printf "\n%s\n", $1; last = $1 }
    r = $2; sub(/.*ratio[^0-9]*/, "", r); sub(/[^0-9.].*/, "", r)
    line = $2; gsub(/^ +| +$/, "", line); if (length(line) > 110) line = substr(line, 1, 107) "..."
    printf "  %8s  %s\n", r, line
  }' "$log"
if ((${#missed[@]})); then
  printf 'past their limits or failed: %s\n' "${missed[@]}"
  exit 1
fi

#!/usr/bin/env bash
# Runs every benchmark in a Release build and prints each figure as a ratio to
# its floor measured in the same run. Sizes: 10,000, 100,000 and 1,000,000
# documents (ORV_BENCH_SIZES overrides, e.g. "10000 100000").
#
#   bash bench/run.sh [build folder]        (default build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
sizes=${ORV_BENCH_SIZES:-"10000 100000 1000000"}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
(cd web && npm run build --silent >/dev/null)
cmake --build "$build" -j"$(nproc)" --target orvandimax foundation db_open products_fifo_sale server_invoke stock_card_100k installments_overdue reports document_payments cheques cheque_import backup_100k read_rights cashflow import_100k writes crm_sms window_replies >/dev/null

# A benchmark past its limit answers non-zero; the others still run, so that
# every figure is printed, and the run ends naming those that did not pass.
missed=()
run() { "$@" || missed+=("$*"); }

echo "== replies: in-process, browser-mode bridge and LAN server; a cheap read behind a 100,000-document listing"
run "$build/foundation" replies
echo "== replies on the desktop window's message path, 100,000 documents and contacts"
run xvfb-run -a -s "-screen 0 1600x1000x24" "$build/window_replies" 100000
echo "== clients"
run "$build/foundation" clients
echo "== products at $sizes documents, and their growth"
# shellcheck disable=SC2086 # one argument per size
run "$build/foundation" products $sizes
for n in 1000 100000; do
  echo "== sale, $n used-up layers"
  run "$build/foundation" sale "$n"
done
for n in $sizes; do
  echo "== opening, $n documents"
  run "$build/foundation" opening "$n"
done
echo "== the LAN server's memory after a listing of 1,000,000 documents"
run "$build/foundation" memory 1000000
echo "== overdue installments"
run "$build/installments_overdue" 100000
echo "== older benchmarks"
run "$build/products_fifo_sale"
run "$build/stock_card_100k"
echo "== money reports: 100,000 and 1,000,000 documents, their growth, and after ANALYZE"
run "$build/reports"
echo "== a payment added to a document of 1,000 payments, and against one of 10"
run "$build/document_payments" 1000
echo "== writes against their own statements replayed, 10,000 documents"
run "$build/writes" 10000
echo "== cheque lists, 50,000 cheques"
run "$build/cheques" 50000
echo "== cheque program import, 100,000 source cheques"
run "$build/cheque_import" 100000
echo "== backup and currency conversion, 100,000 documents"
run "$build/backup_100k" 100000
echo "== read rights: a gated read against the same read unchecked, 100,000 documents"
run "$build/read_rights" 100000 5000
echo "== incomes, expenses, profit and loss and the full export: 100,000 documents, 20,000 incomes and expenses, and their growth from ten times less; 100,000 incomes listed"
run "$build/cashflow"
echo "== import of an older dump: 100,000 documents against the bare inserts; memory of an 80 MiB dump"
run "$build/import_100k" 100000
echo "== customer relations, SMS and the calendar: listings, a campaign to 10,000 contacts, page commands while sends wait"
run "$build/crm_sms"
echo "== the document list page: its first row, search keys and pages of 100 rows over 100,000 documents"
ORV_BINARY="$build/orvandimax" run node bench/page_documents.mjs 100000
echo "== the dashboard: its first paint, its longest main-thread tasks and its figures derived again, 100,000 documents"
ORV_BINARY="$build/orvandimax" run node bench/page_dashboard.mjs 100000
if ((${#missed[@]})); then
  printf 'past their limits or failed: %s\n' "${missed[@]}"
  exit 1
fi

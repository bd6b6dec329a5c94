#!/usr/bin/env bash
# Memory of a stack of articles in the whole client: scripts/article-stack-bench.sh [BUILD [N]]
# (BUILD: the build folder, default build; N: how many articles to stack, default 20).
#
# Starts the local content server and the client offscreen (375x667) with the automation
# interface, opens the first headline article from the news list and then, N - 1 times, the
# first row of the open article's related list (scrolling down to it), each article over the
# one before. Sums, over the client and every process below it (the web engine's helper
# processes), their dirty private memory (what a phone counts as a program's footprint: the
# pages they wrote, not those of files they only read such as program code; the only figure here
# that other programs mapping the same libraries do not move), and beside it their proportional
# set size (PSS, /proc/PID/smaps_rollup) and private memory (USS), which do move with them: at
# the root screen; at the root
# screen once the client has readied the web engine in idle time (as it does some ten seconds
# after start-up; the engine is never unloaded again); after one article opened and closed (the
# reference: what the first article leaves for good); with the N articles stacked; and after
# going back to the root one article at a time. Each figure is read once the dirty private
# memory has settled. Prints each figure with the number of processes, the goals (N stacked <=
# 250 MiB in PSS; back at the root at most 15 MiB of dirty private memory above the root screen,
# also given from the root screen with the engine ready) and the load average beside each
# figure. With
# BENCH_DETAIL=1 in the environment, each figure is followed by one line a process (the client,
# the web engine's zygotes and renderers); with BENCH_SMAPS=FOLDER, each process's memory map
# (/proc/PID/smaps) at each figure is kept there. The data of both programs lives in a temporary
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
count=${2:-20}
data=$(mktemp -d)

server=""
client=""
finish() {
  for pid in $client $server; do stop_process "$pid"; done
  rm -rf "$data"
}
trap finish EXIT
trap 'exit 130' INT TERM

start_devserver "$build" "$data"
write_settings "$port" "$data/zovelle.json"
mkdir -p "$data/client"
without_launch_advertisement "$port"

automation=""
for _ in 1 2 3 4 5; do
  aport=$(free_port)
  QT_QPA_PLATFORM=offscreen "$build/zovelle" --config "$data/zovelle.json" --data-dir "$data/client" \
    --screen 375x667 --automation "$aport" > "$data/client.out" 2> "$data/client.log" &
  client=$!
  for _ in $(seq 1 200); do
    if curl -sf -o /dev/null --max-time 15 "http://127.0.0.1:$aport/idle"; then
      automation="http://127.0.0.1:$aport"
      break 2
    fi
    kill -0 "$client" 2>/dev/null || break
    sleep 0.1
  done
  stop_process "$client"
  client=""
done
if [ -z "$automation" ]; then
  echo "the client did not start:" >&2
  cat "$data/client.log" >&2
  exit 1
fi

status=0
python3 - "$automation" "$client" "$count" "${BENCH_DETAIL:-0}" "$data/client.log" "${BENCH_SMAPS:-}" <<'EOF' || status=$?
import json, os, sys, time

sys.path.insert(0, "scripts")
import automation as interface

automation, client, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
detail = sys.argv[4] == "1"
smaps = sys.argv[6]
client_log = sys.argv[5]
HEADLINE = "济南今年新增口袋公园三十处"
ARTICLE = "NewsDetailViewController"

def call(path, body=None, timeout=30):
    return interface.call(automation, path, body, timeout)

def tree():
    return json.loads(call("/tree"))

def idle():
    try:
        call("/idle?timeout=20", timeout=40)
    except Exception:
        pass

def shown(node):
    return not node.get("hidden") and node.get("alpha", 1) > 0.01

def walk(node, found):
    if not shown(node):
        return
    found.append(node)
    for child in node.get("children", []):
        walk(child, found)

def articles(screen):
    nodes = []
    walk(screen, nodes)
    return [n for n in nodes if n.get("controller") == ARTICLE and n.get("class") == "View"]

def eventually(test, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    return None

def processes():
    """The client and every process below it."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except OSError:
            pass
    family = {client}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in family and pid not in family:
                family.add(pid)
                grew = True
    return sorted(family)

def memory(pid):
    """PSS, private memory (USS: what this process alone maps) and dirty private memory in MiB.
    The pages of shared libraries count in PSS in part, shared with every process that maps
    them, also outside this client (other programs on the web engine): on a busy machine PSS
    moves with them, and USS too (a library's page that only this process had mapped is private
    until another maps it). Dirty private memory (what the process wrote: its heaps, the
    engine's buffers; no page of a file it only reads, such as program code) is what a phone
    counts as a program's footprint, and does not move with other programs."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0] in ("Pss:", "Private_Clean:", "Private_Dirty:"):
                    values[parts[0]] = int(parts[1]) / 1024.0
    except OSError:
        pass
    return (values.get("Pss:", 0.0),
            values.get("Private_Clean:", 0.0) + values.get("Private_Dirty:", 0.0),
            values.get("Private_Dirty:", 0.0))

def kind(pid):
    """The client, or the kind of web engine process (its --type, with --utility-sub-type)."""
    if pid == client:
        return "client"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            arguments = f.read().decode(errors="replace").split("\0")
    except OSError:
        return "?"
    found = {a.split("=", 1)[0]: a.split("=", 1)[1] for a in arguments if "=" in a}
    try:
        with open(f"/proc/{pid}/stat") as f:
            parent = int(f.read().rsplit(")", 1)[1].split()[1])
        with open(f"/proc/{parent}/cmdline", "rb") as f:
            if b"--type=zygote" in f.read() and found.get("--type") == "zygote":
                return "renderer"
    except OSError:
        pass
    name = found.get("--type", os.path.basename(arguments[0]) if arguments else "?")
    if "--utility-sub-type" in found:
        name += " " + found["--utility-sub-type"].split(".")[-1]
    return name

def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

def measure(label):
    """Once the dirty private memory has held within 2 MiB for three readings a second apart (at
    most 40 s): closed pages, released web pages and ending processes take a moment to give
    memory back."""
    idle()
    readings = []
    for _ in range(40):
        pids = processes()
        client_pss, client_uss, client_dirty = memory(client)
        figures = [memory(p) for p in pids]
        total = sum(f[0] for f in figures)
        private = sum(f[1] for f in figures)
        dirty = sum(f[2] for f in figures)
        readings.append(dirty)
        if len(readings) >= 3 and max(readings[-3:]) - min(readings[-3:]) < 2:
            break
        time.sleep(1)
    print(f"{label:<28} {dirty:6.1f} MiB dirty (client {client_dirty:6.1f}), "
          f"{total:7.1f} MiB PSS (client {client_pss:6.1f}), {private:7.1f} MiB USS "
          f"(client {client_uss:6.1f}), {len(pids)} processes, load {load()}", flush=True)
    if detail:
        for pid, (pss, uss, written) in zip(pids, figures):
            print(f"    {pid:>8} {kind(pid):<34} {written:6.1f} dirty {pss:7.1f} PSS {uss:7.1f} USS",
                  flush=True)
    if smaps:
        stage = "".join(c if c.isalnum() else "-" for c in label)
        for pid in pids:
            try:
                with open(f"/proc/{pid}/smaps") as f, \
                        open(os.path.join(smaps, f"{stage}.{kind(pid).replace(' ', '-')}.{pid}"), "w") as out:
                    out.write(f.read())
            except OSError:
                pass
    return total, private, dirty

def related_row(screen):
    """The centre of the first related article row (not a gallery) fully on screen in the top
    article, or None."""
    pages = articles(screen)
    if not pages:
        return None
    nodes = []
    walk(pages[-1], nodes)
    for node in nodes:
        if node.get("id") == "article.related":
            cells = []
            walk(node, cells)
            for cell in cells:
                if cell.get("class") == "NewsListTableViewCell":
                    x, y, w, h = cell["frame"]
                    if y >= 40 and y + h <= 667 - 60 and not cell.get("covered"):
                        return (x + w / 2, y + h / 2)
    return None

def has_related(screen):
    pages = articles(screen)
    if not pages:
        return False
    nodes = []
    walk(pages[-1], nodes)
    return any(n.get("id") == "article.related" for n in nodes)

def back_to_root(pages):
    for _ in range(pages):
        call("/tap", {"id": "article.back"})
        idle()
    if not eventually(lambda: not articles(tree()), 30):
        sys.exit("the articles did not all close")

def open_headline():
    """Taps the first headline until an article shows (a tap while the list is still busy may
    meet nothing)."""
    eventually(lambda: HEADLINE in json.dumps(tree(), ensure_ascii=False), 30)
    for _ in range(3):
        try:
            call("/tap", {"text": HEADLINE})
        except Exception:
            pass
        idle()
        if eventually(lambda: articles(tree()), 10):
            return
    sys.exit("the first headline opens no article")

root = measure("root screen")

def engine_ready():
    with open(client_log, encoding="utf-8", errors="replace") as f:
        return "web engine ready ahead" in f.read()

ready = measure("root, web engine ready") if eventually(engine_ready, 60) else None
if ready is None:
    print("the client did not ready the web engine at the root screen within a minute")
# The reference: one article opened and closed (what the first article leaves for good: the web
# engine's first page, its caches, the text and picture caches).
open_headline()
if not eventually(lambda: has_related(tree()), 30):
    sys.exit("the first article shows no related list")
back_to_root(1)
reference = measure("one article opened, closed")
open_headline()
opened = 1
while True:
    if not eventually(lambda: has_related(tree()), 30):
        sys.exit(f"article {opened} shows no related list")
    if opened == count:
        break
    point = None
    for _ in range(30):
        point = related_row(tree())
        if point:
            break
        call("/swipe", {"from": [187, 520], "to": [187, 120], "seconds": 0.3})
        idle()
    if not point:
        sys.exit(f"no related row to tap in article {opened}")
    call("/tap", {"x": point[0], "y": point[1]})
    opened += 1
    idle()
    # The new page is on top, alone in the window, at its top where no related row shows yet.
    if not eventually(lambda: (lambda s: len(articles(s)) == 1 and not related_row(s))(tree()), 30):
        nodes = []
        walk(tree(), nodes)
        shown_pages = [n.get("controller") for n in nodes if n.get("controller")]
        sys.exit(f"article {opened} did not open; shown: {' '.join(shown_pages)}")
stacked = measure(f"{count} articles stacked")
back_to_root(count)
back = measure("back at the root")
print(f"goal: {count} stacked {stacked[0]:.1f} MiB PSS <= 250 MiB: "
      f"{'met' if stacked[0] <= 250 else 'missed'} ({stacked[2]:.1f} MiB dirty)")
# Back at the root in dirty private memory: PSS and USS move with other programs that map the
# web engine's libraries, whatever the client holds.
DIRTY = 2
from_ready = f"{back[DIRTY] - ready[DIRTY]:+.1f}" if ready else "?"
print(f"goal: back at the root {back[DIRTY] - root[DIRTY]:+.1f} MiB dirty private memory from the "
      f"root screen (at most 15 more): {'met' if back[DIRTY] - root[DIRTY] <= 15 else 'missed'}; "
      f"{from_ready} MiB from the root screen with the web engine ready; "
      f"{back[DIRTY] - reference[DIRTY]:+.1f} MiB from one article opened and closed "
      f"(in PSS {back[0] - root[0]:+.1f}, in USS {back[1] - root[1]:+.1f} MiB from the root screen)")
EOF
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"

#!/usr/bin/python3
"""Draws docs/grafana-dashboard.json's panels from a real run, where no Grafana is at hand.

    tools/dashboard-picture.py record --build build/release --minutes 4 --scrapes run.json
    tools/dashboard-picture.py draw --scrapes run.json --out docs/dashboard.png

`record` starts a quartet-server on a scratch SQLite database on 127.0.0.1, plays
`quartet-sim online` matches against it and reads GET /metrics every few seconds until the
time is up. `draw` evaluates each panel's PromQL query over those scrapes (rate over the
panel's window, sum by, histogram_quantile, time() - x) and lays the panels out on the
dashboard's 24-column grid with its titles and units.
"""
import argparse
import json
import math
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from collections import defaultdict

SAMPLE = re.compile(r'^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[^}]*\})?\s+(\S+)$')
LABEL = re.compile(r'([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)"')


def parse_metrics(text):
    """Prometheus text -> [(name, {label: value}, number)]."""
    samples = []
    for line in text.splitlines():
        match = SAMPLE.match(line.strip())
        if not match or line.startswith('#'):
            continue
        labels = dict(LABEL.findall(match.group(2) or ''))
        samples.append((match.group(1), labels, float(match.group(3))))
    return samples


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def record(args):
    build = args.build
    scratch = tempfile.mkdtemp(prefix='quartet-dashboard-')
    port = free_port()
    server = subprocess.Popen(
        [f'{build}/src/server/quartet-server', '--listen', f'127.0.0.1:{port}',
         '--db', f'sqlite:{scratch}/server.db', '--secret-file', f'{scratch}/secret',
         '--ads-dir', '', '--rate-sign-ups', '0', '--rate-sign-ups-hourly', '0',
         '--rate-reads-per-address', '0', '--max-connections-per-address', '10000'],
        stdout=subprocess.DEVNULL, stderr=open(f'{scratch}/server.log', 'w'))
    url = f'http://127.0.0.1:{port}/metrics'
    for _ in range(100):
        try:
            urllib.request.urlopen(url, timeout=2).read()
            break
        except OSError:
            time.sleep(0.1)
    sim = subprocess.Popen(
        [f'{build}/src/apps/sim/quartet-sim', 'online', '--server', f'127.0.0.1:{port}',
         '--matches', str(args.matches), '--players', '4', '--concurrency', str(args.concurrency),
         '--pace', str(args.pace), '--drop-rate', str(args.drop_rate), '--seed', '7'],
        stdout=open(f'{scratch}/sim.jsonl', 'w'), stderr=subprocess.DEVNULL)
    scrapes = []
    end = time.time() + args.minutes * 60
    try:
        while time.time() < end:
            text = urllib.request.urlopen(url, timeout=10).read().decode()
            scrapes.append({'time': time.time(), 'samples': parse_metrics(text)})
            time.sleep(args.interval)
    finally:
        if sim.poll() is None:
            sim.terminate()
        sim.wait()
        server.terminate()
        server.wait()
    with open(args.scrapes, 'w') as out:
        json.dump({'interval': args.interval, 'scrapes': scrapes}, out)
    print(f'{len(scrapes)} scrapes in {args.scrapes}; server and sim logs in {scratch}')


# --- a small PromQL evaluator, enough for the dashboard's queries --------------------------

def series_of(scrapes, name, matchers):
    """{label tuple: [(t, v)]} of one metric, its labels matching `matchers`."""
    out = defaultdict(list)
    for scrape in scrapes:
        for metric, labels, value in scrape['samples']:
            if metric != name:
                continue
            if all((labels.get(k) == v) == (op == '=') for k, op, v in matchers):
                out[tuple(sorted(labels.items()))].append((scrape['time'], value))
    return out


def rate_at(points, t, window):
    """Per-second increase over (t - window, t], counter resets counted as Prometheus does."""
    inside = [(pt, v) for pt, v in points if t - window < pt <= t]
    if len(inside) < 2:
        return None
    increase = 0.0
    for (_, a), (_, b) in zip(inside, inside[1:]):
        increase += b - a if b >= a else b
    return increase / (inside[-1][0] - inside[0][0])


def histogram_quantile(q, buckets):
    """Prometheus's linear interpolation inside the bucket the rank falls in."""
    buckets = sorted(buckets, key=lambda b: b[0])
    if not buckets or buckets[-1][1] <= 0:
        return None
    rank = q * buckets[-1][1]
    lower_bound, lower_count = 0.0, 0.0
    for bound, count in buckets:
        if count >= rank:
            if math.isinf(bound):
                return lower_bound
            return lower_bound + (bound - lower_bound) * (rank - lower_count) / max(
                count - lower_count, 1e-12)
        lower_bound, lower_count = bound, count
    return None


SELECTOR = re.compile(r'([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\{([^}]*)\})?(?:\[(\d+)m\])?')


def parse_selector(text):
    match = SELECTOR.fullmatch(text.strip())
    matchers = [(k, op, v) for k, op, v in re.findall(r'(\w+)\s*(!=|=)\s*"([^"]*)"',
                                                      match.group(2) or '')]
    window = int(match.group(3)) * 60 if match.group(3) else None
    return match.group(1), matchers, window


def evaluate(expr, scrapes, times):
    """{legend labels: [value or None per time]} for one of the dashboard's expressions."""
    expr = expr.strip()
    if expr.startswith('histogram_quantile('):
        q, inner = re.fullmatch(r'histogram_quantile\(([\d.]+),\s*(.*)\)', expr).groups()
        by_le = evaluate(inner, scrapes, times)
        values = []
        for i in range(len(times)):
            buckets = [(float(dict(k)['le']), v[i]) for k, v in by_le.items() if v[i] is not None]
            values.append(histogram_quantile(float(q), buckets))
        return {(): values}
    summed = re.fullmatch(r'sum by \((\w+)\) \((.*)\)', expr)
    if summed:
        label, inner = summed.groups()
        groups = defaultdict(lambda: [None] * len(times))
        for key, values in evaluate(inner, scrapes, times).items():
            group = ((label, dict(key).get(label, '')),)
            for i, v in enumerate(values):
                if v is not None:
                    groups[group][i] = (groups[group][i] or 0.0) + v
        return dict(groups)
    rated = re.fullmatch(r'rate\((.*)\)', expr)
    if rated:
        name, matchers, window = parse_selector(rated.group(1))
        return {k: [rate_at(p, t, window) for t in times]
                for k, p in series_of(scrapes, name, matchers).items()}
    since = re.fullmatch(r'time\(\) - (\w+)', expr)
    if since:
        return {k: [t - value_at(p, t) if value_at(p, t) is not None else None for t in times]
                for k, p in series_of(scrapes, since.group(1), []).items()}
    name, matchers, _ = parse_selector(expr)
    return {k: [value_at(p, t) for t in times]
            for k, p in series_of(scrapes, name, matchers).items()}


def value_at(points, t):
    before = [v for pt, v in points if pt <= t]
    return before[-1] if before else None


# --- drawing --------------------------------------------------------------------------------

def format_value(value, unit):
    if value is None:
        return 'No data'
    if unit == 'bytes':
        for size, name in ((1 << 30, 'GiB'), (1 << 20, 'MiB'), (1 << 10, 'KiB')):
            if value >= size:
                return f'{value / size:.1f} {name}'
        return f'{value:.0f} B'
    if unit == 's':
        if value >= 3600:
            return f'{value / 3600:.1f} h'
        if value >= 60:
            return f'{value / 60:.1f} min'
        if value >= 1:
            return f'{value:.1f} s'
        return f'{value * 1000:.2f} ms'
    if unit == 'percentunit':
        return f'{value * 100:.1f}%'
    if unit in ('reqps', 'ops'):
        return f'{value:.2f} {"req/s" if unit == "reqps" else "ops/s"}'
    return f'{value:g}'


def legend_of(target, key):
    text = target.get('legendFormat') or ''
    labels = dict(key)
    text = re.sub(r'\{\{\s*(\w+)\s*\}\}', lambda m: labels.get(m.group(1), ''), text)
    if text:
        return text
    return ', '.join(f'{k}="{v}"' for k, v in key) or target['expr']


def draw(args):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    from matplotlib.ticker import FuncFormatter

    with open(args.dashboard) as f:
        dashboard = json.load(f)
    with open(args.scrapes) as f:
        scrapes = json.load(f)['scrapes']
    times = [s['time'] for s in scrapes]
    start = times[0]
    minutes = [(t - start) / 60 for t in times]
    panels = dashboard['panels']
    rows = max(p['gridPos']['y'] + p['gridPos']['h'] for p in panels)
    cell_w, cell_h = 0.75, 0.42  # inches per grid column and per grid row
    fig = plt.figure(figsize=(24 * cell_w, rows * cell_h + 0.8), facecolor='#111217')
    fig.suptitle(f"{dashboard.get('title', 'Dashboard')} — drawn from a real run by "
                 'tools/dashboard-picture.py', color='#ccccdc', x=0.01, ha='left', fontsize=13)
    fig_w, fig_h = fig.get_size_inches()
    for panel in panels:
        g = panel['gridPos']
        unit = panel.get('fieldConfig', {}).get('defaults', {}).get('unit', 'none')
        # The panel's cell of the grid, in inches from the figure's top left corner.
        x0, y0 = g['x'] * cell_w, 0.8 + g['y'] * cell_h
        w, h = g['w'] * cell_w, g['h'] * cell_h
        frame = fig.add_axes([(x0 + 0.05) / fig_w, 1 - (y0 + h - 0.05) / fig_h,
                              (w - 0.1) / fig_w, (h - 0.1) / fig_h], facecolor='#181b1f')
        frame.set_xticks([])
        frame.set_yticks([])
        for spine in frame.spines.values():
            spine.set_color('#2c3235')
        frame.text(0.01, 1 - 0.12 / (h - 0.1), panel['title'], color='#ccccdc', fontsize=11,
                   va='top', transform=frame.transAxes, weight='bold')
        # Room for the title above, the value axis on the left and the time axis below.
        left, bottom, top_pad = (0.95, 0.5, 0.4) if panel['type'] != 'stat' else (0.1, 0.1, 0.4)
        ax = fig.add_axes([(x0 + left) / fig_w, 1 - (y0 + h - bottom) / fig_h,
                           (w - left - 0.2) / fig_w, (h - bottom - top_pad) / fig_h],
                          facecolor='#181b1f')
        for spine in ax.spines.values():
            spine.set_color('#2c3235')
        results = [(t, evaluate(t['expr'], scrapes, times)) for t in panel.get('targets', [])]
        if panel['type'] == 'stat':
            ax.axis('off')
            texts = []
            for target, result in results:
                for key, values in result.items():
                    last = next((v for v in reversed(values) if v is not None), None)
                    if panel['title'] == 'Version':
                        texts.append(dict(key).get('version', '?'))
                    else:
                        texts.append(format_value(last, unit))
            ax.text(0.5, 0.45, '  '.join(texts) or 'No data', color='#73bf69', fontsize=26,
                    ha='center', va='center', transform=ax.transAxes, weight='bold')
            continue
        ax.tick_params(colors='#8e8e8e', labelsize=8)
        ax.set_prop_cycle(color=plt.cm.tab20.colors)
        ax.grid(color='#2c3235', linewidth=0.6)
        drawn = False
        for target, result in results:
            for key, values in sorted(result.items()):
                xs = [m for m, v in zip(minutes, values) if v is not None]
                ys = [v for v in values if v is not None]
                if xs:
                    ax.plot(xs, ys, linewidth=1.4, label=legend_of(target, key))
                    drawn = True
        ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _, u=unit: format_value(v, u)))
        ax.set_xlabel('minutes into the run', color='#8e8e8e', fontsize=8)
        if drawn:
            ax.legend(fontsize=7, loc='upper left', facecolor='#181b1f', edgecolor='#2c3235',
                      labelcolor='#ccccdc')
        else:
            ax.text(0.5, 0.5, 'No data', color='#8e8e8e', ha='center', va='center',
                    transform=ax.transAxes)
    fig.savefig(args.out, dpi=args.dpi, facecolor=fig.get_facecolor())
    print(f'wrote {args.out}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest='command', required=True)
    rec = commands.add_parser('record', help='run a server and matches, scrape /metrics')
    rec.add_argument('--build', default='build/release')
    rec.add_argument('--minutes', type=float, default=4)
    rec.add_argument('--interval', type=float, default=5, help='seconds between scrapes')
    rec.add_argument('--matches', type=int, default=400)
    rec.add_argument('--concurrency', type=int, default=12)
    rec.add_argument('--pace', type=float, default=30)
    rec.add_argument('--drop-rate', type=float, default=0.02)
    rec.add_argument('--scrapes', required=True)
    dr = commands.add_parser('draw', help='draw the dashboard from recorded scrapes')
    dr.add_argument('--dashboard', default=os.path.join(os.path.dirname(__file__), '..', 'docs',
                                                        'grafana-dashboard.json'))
    dr.add_argument('--scrapes', required=True)
    dr.add_argument('--out', required=True)
    dr.add_argument('--dpi', type=int, default=80)
    args = parser.parse_args()
    record(args) if args.command == 'record' else draw(args)


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
# A test in another language than the simulator's: it answers the host's
# save dialogs live over two plain pipes (a confirm, a cancel, and a bad
# answer that is refused and left to the dialogs file) and follows the
# session's records over a third, which must be the transcript's log, record
# for record.
#   live-dialogs.py HOSTSIM PROBE_PAGE_FOLDER vectorworks|archicad VALIDATOR SCHEMA

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

hostsim, probe, host, validator, schema = sys.argv[1:6]
work = tempfile.mkdtemp(prefix='tavro-live-dialogs-')
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f'{what}: got {json.dumps(got)}, expected {json.dumps(expected)}')


try:
    page = os.path.join(work, 'page')
    os.makedirs(page)
    for name in ('index.html', 'probe.js'):
        shutil.copy(os.path.join(probe, name), page)
    jpeg = '/9j/4AAQSkZJRgABAQ=='
    save = {'call': 'saveRenderingAs', 'args': [jpeg, 'C:\\Out', 'Kitchen']}
    with open(os.path.join(page, 'steps.json'), 'w') as steps:
        json.dump([save, save, save, {'call': 'getPreviewImage', 'await': 'event'}], steps)
    root = os.path.join(work, 'drive')
    os.makedirs(os.path.join(root, 'Out'))
    dialogs = os.path.join(work, 'dialogs.json')
    with open(dialogs, 'w') as file:
        json.dump({'save': [{'confirm': 'C:/Out/from-file.jpeg'}]}, file)
    transcript = os.path.join(work, 'transcript.json')

    records_read, records_write = os.pipe()
    answers_read, answers_write = os.pipe()    # test -> simulator
    requests_read, requests_write = os.pipe()  # simulator -> test
    inherited = (records_write, answers_read, requests_write)
    output = open(os.path.join(work, 'output.txt'), 'w')
    simulator = subprocess.Popen(
        [hostsim, host, '--root', root, '--page-dir', page, '--intercept', '--timeout', '60',
         '--transcript', transcript, '--dialogs', dialogs,
         '--records', str(records_write), '--dialog-answers', f'{answers_read}:{requests_write}'],
        pass_fds=inherited, stdout=output, stderr=subprocess.STDOUT)
    for fd in inherited:
        os.close(fd)

    records = []

    def follow():
        with os.fdopen(records_read, 'r', encoding='utf-8') as lines:
            records.extend(json.loads(line) for line in lines)

    follower = threading.Thread(target=follow)
    follower.start()

    live = [{'confirm': 'C:/Out/live.jpeg'}, {'cancel': True}, {'confirm': 'Out/bad.jpeg'}]
    requests, closings = [], []
    with os.fdopen(requests_read, 'r', encoding='utf-8') as incoming, os.fdopen(answers_write, 'w') as outgoing:
        for line in incoming:
            message = json.loads(line)
            if 'outcome' in message:
                closings.append(message)
                continue
            requests.append(message)
            answer = live[len(requests) - 1] if len(requests) <= len(live) else {'fallback': True}
            outgoing.write(json.dumps({'id': message['id'], **answer}) + '\n')
            outgoing.flush()
    code = simulator.wait(timeout=90)
    follower.join(timeout=30)
    output.close()
    with open(os.path.join(work, 'output.txt')) as file:
        printed = file.read()

    check('exit code', code, 0)
    with open(transcript) as file:
        log = json.load(file)['log']
    check('the records are the transcript log', records, log)
    check('requests', [(r['id'], r['dialog'], r['folder']) for r in requests],
          [(1, 'save', 'C:\\Out'), (2, 'save', 'C:\\Out'), (3, 'save', 'C:\\Out')])
    refusal = ('live answer to save dialog 3: confirm names places under C:/ or C:\\ (the simulated drive), '
               'not "Out/bad.jpeg"')
    check('closing lines', closings, [
        {'id': 1, 'outcome': 'answered', 'answer': {'confirm': 'C:\\Out\\live.jpeg'}},
        {'id': 2, 'outcome': 'answered', 'answer': {'cancel': True}},
        {'id': 3, 'outcome': 'refused', 'answer': {'confirm': 'C:\\Out\\from-file.jpeg'}, 'refused': refusal},
    ])
    shown = [entry for entry in log if entry['kind'] == 'dialog']
    check('dialog records', [(d['live'], d['answer'], d.get('refused')) for d in shown], [
        ('answered', {'confirm': 'C:\\Out\\live.jpeg'}, None),
        ('answered', {'cancel': True}, None),
        ('refused', {'confirm': 'C:\\Out\\from-file.jpeg'}, refusal),
    ])
    violations = subprocess.run([sys.executable, validator, schema, transcript], capture_output=True, text=True)
    check('schema violations', violations.stdout + violations.stderr, '')
    check('files saved', sorted(os.listdir(os.path.join(root, 'Out'))), ['from-file.jpeg', 'live.jpeg'])
    if 'tavro-hostsim: refused: ' + refusal not in printed:
        failures.append('the refusal is not printed:\n' + printed)
    if failures:
        print('\n'.join(failures))
        print(printed)
        sys.exit(1)
    print(f'{host}: live confirm, live cancel and a refused answer as expected; {len(records)} records streamed')
finally:
    shutil.rmtree(work, ignore_errors=True)

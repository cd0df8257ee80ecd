#!/usr/bin/env bash
# A one-node SLURM cluster for the tests, from Debian's slurm-wlm and munge
# (scripts/setup.sh cluster), kept whole in one folder: munged with a key of
# its own, slurmctld and slurmd with a slurm.conf there, their state, spool,
# logs and pid files there, on ports that were free. Nothing of the machine's
# own SLURM or MUNGE (/etc/slurm, /etc/munge, a munged already running) is
# used or touched.
#
#   slurm_cluster.sh start DIR [--owner PID]
#       Starts the daemons with DIR as their folder (made when missing; it
#       must not hold a cluster already) and waits until the node takes jobs:
#       sinfo shows it idle and a trivial srun has run on it. With --owner,
#       a watcher stops the cluster as soon as process PID has gone, however
#       it ended (a test killed at its time-out has no trap that runs).
#   slurm_cluster.sh env DIR
#       The environment the SLURM commands need for this cluster, as lines
#       NAME=VALUE with the value quoted for the shell where it has to be
#       (eval "$(slurm_cluster.sh env DIR)"; export SLURM_CONF).
#   slurm_cluster.sh stop DIR
#       Cancels every job, stops the daemons this script started there and
#       ends whatever a job of this cluster left running; waits until all of
#       it has gone. Stopping a cluster that is not running does nothing.
#
# The daemons run as the user that starts them, root or not: without root a
# job can run only as that same user, which is all a test asks. Processes are
# tracked by their parent links (proctrack/linuxproc), no task is bound
# (task/none): no cgroups, no systemd.
#
# Exit status: 0 done; 1 a daemon did not start or the node took no job (the
# logs in DIR are printed); 2 wrong use or a missing package.
set -euo pipefail

# Options that a SLURM job or a user's settings put in the environment
# (SBATCH_PARTITION, SLURM_JOB_ID, ...) would reach this cluster's commands and
# daemons: none is kept. MUNGE refuses a key or socket folder that others may
# write to.
mapfile -t settings < <(compgen -e |
  grep -E '^(SLURM|SBATCH|SRUN|SALLOC|SQUEUE|SINFO|SCANCEL|SCONTROL)_')
((${#settings[@]} == 0)) || unset "${settings[@]}"
umask 022

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
self="$here/$(basename "${BASH_SOURCE[0]}")"

die() {
  echo "slurm_cluster.sh: $1" >&2
  exit "${2:-1}"
}

usage() { die "usage: slurm_cluster.sh start DIR [--owner PID] | env DIR | stop DIR" 2; }

(($# >= 2)) || usage
action="$1"
dir="$2"
shift 2
owner=
case "$action" in
  start)
    if (($# == 2)) && [ "$1" = --owner ]; then
      owner="$2"
      [[ "$owner" =~ ^[0-9]+$ ]] || usage
    elif (($#)); then
      usage
    fi
    mkdir -p "$dir"
    ;;
  env | stop) (($# == 0)) || usage ;;
  # The watcher that start leaves: watch DIR PID.
  watch)
    if (($# != 1)) || ! [[ "$1" =~ ^[0-9]+$ ]]; then usage; fi
    owner="$1"
    ;;
  *) usage ;;
esac
[ -d "$dir" ] || die "no folder $dir" 2
dir="$(cd "$dir" && pwd -P)"
case "$dir" in
  *[[:cntrl:]]* | *[[:space:]]* | *[\"\'\\\#=,]*)
    die "the folder $dir holds a blank, quote or other sign that slurm.conf cannot take" 2 ;;
esac
# MUNGE's socket is a Unix socket: its path holds at most 107 bytes.
socket="$dir/munge/munge.socket"
((${#socket} < 100)) || die "the folder $dir is too long a path for MUNGE's socket" 2
conf="$dir/slurm.conf"

# Milliseconds since the epoch, for the waits below.
now() { date +%s%3N; }
# Whether a process runs, and is not a zombie left for a parent to reap.
alive() {
  local state
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] || return 1
  state="$(sed 's/^.*) \(.\).*$/\1/' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ "$state" != Z ]
}
pid_of() { cat "$dir/pids/$1" 2>/dev/null || true; }

# Waits up to SECONDS for a command to succeed; fails when it never does.
wait_for() {
  local deadline=$(($(now) + $1 * 1000))
  shift
  until "$@"; do
    (($(now) < deadline)) || return 1
    sleep 0.1
  done
}

# Waits up to SECONDS for daemon NAME to be ready (the command succeeds);
# stops at once when the daemon has ended.
wait_ready() {
  local name="$1" seconds="$2" deadline
  deadline=$(($(now) + seconds * 1000))
  shift 2
  until "$@"; do
    alive "$(pid_of "$name")" || die "$name ended as it started"
    (($(now) < deadline)) || die "$name was not ready after $seconds s"
    sleep 0.1
  done
}

# What the daemons printed (in the foreground, slurmctld and slurmd print
# their log there too).
show_logs() {
  local log
  for log in "$dir"/log/*.out; do
    [ -s "$log" ] || continue
    echo "--- $log (last lines)" >&2
    tail -n 25 "$log" >&2
  done
}

print_env() { printf 'SLURM_CONF=%q\n' "$conf"; }

# The processes that a job of this cluster left: a process (but this script
# and its parents) whose environment names this cluster's slurm.conf together
# with a job, and a slurmstepd that holds a file of the cluster's folder open
# (its log, its socket in the spool folder).
leftovers() {
  local keep=" " p proc comm link variables=() job
  p=$$
  while [ -n "$p" ] && [ "$p" != 0 ]; do
    keep+="$p "
    p="$(sed 's/^.*) . \([0-9]*\).*$/\1/' "/proc/$p/stat" 2>/dev/null || true)"
  done
  for proc in /proc/[0-9]*; do
    p="${proc#/proc/}"
    [[ "$keep" == *" $p "* ]] && continue
    comm=
    { read -r comm <"$proc/comm"; } 2>/dev/null || continue
    if [ "$comm" = slurmstepd ]; then
      for link in "$proc"/fd/*; do
        link="$(readlink "$link" 2>/dev/null || true)"
        if [[ "$link" == "$dir"/* ]]; then
          echo "$p"
          break
        fi
      done
      continue
    fi
    { mapfile -d '' -t variables <"$proc/environ"; } 2>/dev/null || continue
    job=0
    for variable in "${variables[@]}"; do
      case "$variable" in
        "SLURM_CONF=$conf") job=$((job | 1)) ;;
        SLURM_JOB_ID=*) job=$((job | 2)) ;;
      esac
    done
    ((job != 3)) || echo "$p"
  done
}

# Sends TERM to the processes, waits up to SECONDS for them to end, then KILL.
end_processes() {
  local seconds="$1" p left
  shift
  (($#)) || return 0
  kill -TERM "$@" 2>/dev/null || true
  any_alive() {
    for p in "$@"; do alive "$p" && return 0; done
    return 1
  }
  none_alive() { ! any_alive "$@"; }
  if ! wait_for "$seconds" none_alive "$@"; then
    left=()
    for p in "$@"; do alive "$p" && left+=("$p"); done
    kill -KILL "${left[@]}" 2>/dev/null || true
    wait_for 5 none_alive "$@" || echo "slurm_cluster.sh: processes ${left[*]} did not end" >&2
  fi
}

stop() {
  local ctld slurmd munged watcher p running=() left=()
  ctld="$(pid_of slurmctld)"
  slurmd="$(pid_of slurmd)"
  munged="$(pid_of munged)"
  watcher="$(pid_of watcher)"
  export SLURM_CONF="$conf"
  # Jobs first, while the daemons that run them are there to end them.
  if alive "$ctld" && alive "$slurmd"; then
    scancel --quiet --user="$(id -un)" 2>/dev/null || true
    no_jobs() { [ -z "$(squeue --noheader --format=%i 2>/dev/null)" ]; }
    wait_for 10 no_jobs || true
  fi
  for p in "$slurmd" "$ctld"; do alive "$p" && running+=("$p"); done
  end_processes 10 "${running[@]}"
  # A step that outlived its slurmd, and the processes of its job.
  mapfile -t left < <(leftovers)
  end_processes 2 "${left[@]}"
  if alive "$munged"; then end_processes 5 "$munged"; fi
  # The watcher, unless the watcher is the one stopping the cluster.
  if [ -n "$watcher" ] && [ "$watcher" != "$$" ] && alive "$watcher"; then
    end_processes 2 "$watcher"
  fi
  rm -f "$dir"/pids/*
}

# Two TCP ports that nothing listens on now, for slurmctld and slurmd.
free_ports() {
  python3 -c '
import socket
sockets = [socket.socket() for _ in range(2)]
for s in sockets:
    s.bind(("", 0))
print(*(s.getsockname()[1] for s in sockets))'
}

# Starts a daemon in the foreground of a session of its own, its output to
# its log folder, and records its process id.
launch() {
  local name="$1"
  shift
  setsid "$@" </dev/null >"$dir/log/$name.out" 2>&1 &
  echo $! >"$dir/pids/$name"
}

write_conf() {
  local user="$1" node="$2" node_line="$3" ctld_port="$4" slurmd_port="$5"
  cat >"$conf" <<EOF
# A one-node cluster for the tests, written by slurm_cluster.sh.
ClusterName=quilartest
SlurmctldHost=$node(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SwitchType=switch/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
# Batch jobs scheduled at the next second, not up to three seconds later.
SchedulerParameters=batch_sched_delay=0
# The node as slurmd finds it; taken as written, so that a machine that
# shows its processors differently to slurmd does not drain the node.
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=2
InactiveLimit=0
SlurmctldTimeout=30
SlurmdTimeout=30
MessageTimeout=10
$node_line NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
EOF
}

stop_if_failed() {
  local status=$?
  if ((status)); then
    show_logs
    stop
  fi
  exit "$status"
}

start() {
  local tool user node node_line ctld_port slurmd_port p ran
  for tool in munged mungekey slurmctld slurmd sinfo srun sbatch squeue scancel scontrol python3; do
    command -v "$tool" >/dev/null ||
      die "$tool is missing: install the cluster's packages with scripts/setup.sh cluster" 2
  done
  for p in munged slurmctld slurmd; do
    if alive "$(pid_of "$p")"; then die "a cluster is running in $dir already" 2; fi
  done
  rm -rf "$dir/munge" "$dir/state" "$dir/spool" "$dir/run" "$dir/log" "$dir/pids"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/run" "$dir/log" "$dir/pids"
  chmod 755 "$dir/munge"
  : >"$dir/plugstack.conf"

  # Should starting go wrong half way, what did start is stopped again.
  trap stop_if_failed EXIT

  user="$(id -un)"
  # The node's real processors and memory, as slurmd itself detects them,
  # named as the machine is named (the controller must run on a host of
  # that name).
  node_line="$(slurmd -C | grep '^NodeName=')" || die "slurmd -C does not describe this machine"
  node="${node_line%% *}"
  node="${node#NodeName=}"
  read -r ctld_port slurmd_port < <(free_ports)
  write_conf "$user" "$node" "$node_line" "$ctld_port" "$slurmd_port"

  mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null 2>&1 ||
    (umask 077 && head -c 1024 /dev/urandom >"$dir/munge/munge.key")
  chmod 600 "$dir/munge/munge.key"
  launch munged munged --foreground --force --socket="$socket" \
    --key-file="$dir/munge/munge.key" --pid-file="$dir/run/munged.pid" \
    --seed-file="$dir/munge/munged.seed" --log-file="$dir/log/munged.log"
  munge_ready() { [ -S "$socket" ] && munge --socket="$socket" --no-input >/dev/null 2>&1; }
  wait_ready munged 10 munge_ready

  export SLURM_CONF="$conf"
  launch slurmctld slurmctld -D -c -f "$conf"
  controller_up() { scontrol ping 2>/dev/null | grep -q 'is UP'; }
  wait_ready slurmctld 30 controller_up

  launch slurmd slurmd -D -f "$conf" -N "$node"
  node_idle() { [ "$(sinfo --noheader --nodes="$node" --format=%T 2>/dev/null)" = idle ]; }
  wait_ready slurmd 30 node_idle

  if [ -n "$owner" ]; then
    launch watcher "$self" watch "$dir" "$owner"
  fi

  # srun ends with status 0 even when its task could not be started (a
  # plugin that fails on this machine): what the task printed tells.
  ran="$(timeout 30 srun --nodes=1 --ntasks=1 --job-name=ready echo ran 2>&1)" || true
  [ "$ran" = ran ] || die "the node took no job: srun gave \"$ran\""
  trap - EXIT
}

case "$action" in
  start) start ;;
  env) print_env ;;
  stop) stop ;;
  watch)
    # A zombie has gone too: its parent may be slow to reap it.
    while alive "$owner"; do sleep 1; done
    stop
    ;;
esac

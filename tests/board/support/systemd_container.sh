#!/usr/bin/env bash
# A throw-away system with systemd as its init, for tests of the board's package and units: the
# machine's own root seen through an overlay whose writes go to memory, in namespaces of its own
# (mounts, processes, network with its own loopback, cgroup, host name), nothing of the machine's
# own services enabled. Needs root (a machine or a VM; not a container without CAP_SYS_ADMIN).
#
#   systemd_container.sh start DIR   makes DIR, boots the system, prints its init's pid once it
#                                    runs (exit 77: this machine cannot host it); DIR/share is
#                                    the system's /run/host, and /run/overlay shows (read-only)
#                                    what the system wrote to its root
#   systemd_container.sh enter DIR CMD...   runs CMD inside (its files, processes and network)
#   systemd_container.sh stop DIR    kills the system and removes DIR (no error if already gone)
#   systemd_container.sh guard DIR   waits until its standard input closes, then does `stop DIR`
#   systemd_container.sh init DIR    (inside, as the new namespaces' first process) mounts its
#                                    root and becomes systemd
set -euo pipefail

usage="usage: systemd_container.sh start|enter|stop|guard DIR ..."
cmd=${1:?$usage}
dir=${2:?$usage}
cgroups=/sys/fs/cgroup/unified
[ -d "$cgroups" ] && grep -q " $cgroups cgroup2 " /proc/mounts || cgroups=/sys/fs/cgroup

init_pid() { cat "$dir/init.pid"; }

case "$cmd" in
  start)
    if [ "$(id -u)" -ne 0 ] || ! grep -qw overlay /proc/filesystems || [ ! -x /lib/systemd/systemd ] ||
       ! grep -q "cgroup2" /proc/mounts || ! unshare --mount --pid --fork --net --cgroup true 2>/dev/null; then
      echo "systemd_container: needs root with namespaces of its own, overlayfs, cgroup2 and systemd" >&2
      exit 77
    fi
    mkdir "$dir"
    mkdir "$dir/root" "$dir/share"
    # A cgroup of its own, which the system's cgroup namespace sees as its root.
    group="$cgroups/csg_container_$(basename "$dir")"
    mkdir "$group"
    echo "$group" >"$dir/cgroup.path"
    (
      echo "$BASHPID" >"$group/cgroup.procs"
      exec setsid unshare --mount --pid --fork --net --cgroup --uts --ipc --propagation private \
        "$0" init "$dir" </dev/null >"$dir/boot.log" 2>&1
    ) &
    outer=$!
    # systemd, once it answers on its manager's socket (at most 30 s).
    for _ in $(seq 1 600); do
      child=$(cat "/proc/$outer/task/$outer/children" 2>/dev/null || true)
      if [ -n "$child" ]; then
        echo "${child%% *}" >"$dir/init.pid"
        state=$(nsenter -t "$(init_pid)" -a systemctl is-system-running 2>/dev/null || true)
        case "$state" in running | degraded) echo "$(init_pid)"; exit 0 ;; esac
      fi
      kill -0 "$outer" 2>/dev/null || break
      sleep 0.05
    done
    echo "systemd_container: the system did not come up (state ${state:-none}):" >&2
    cat "$dir/boot.log" >&2
    exit 1
    ;;
  init)
    # Its root: the machine's, writes kept in memory; the kernel's settings read-only.
    mount -t tmpfs -o mode=0755 tmpfs "$dir/root"
    mkdir "$dir/root/upper" "$dir/root/work" "$dir/root/merged"
    root="$dir/root/merged"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$dir/root/upper,workdir=$dir/root/work" "$root"
    mount -t proc proc "$root/proc"
    mount --bind "$root/proc/sys" "$root/proc/sys"
    mount -o remount,bind,ro "$root/proc/sys"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t cgroup2 cgroup2 "$root/sys/fs/cgroup"
    mount -t tmpfs -o mode=0755 tmpfs "$root/dev"
    for node in null zero full random urandom tty; do
      touch "$root/dev/$node"
      mount --bind "/dev/$node" "$root/dev/$node"
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    for folder in run tmp; do mount -t tmpfs -o mode=0755 tmpfs "$root/$folder"; done
    chmod 1777 "$root/tmp"
    mkdir "$root/run/host" "$root/run/overlay"
    mount --bind "$dir/share" "$root/run/host"
    mount --bind "$dir/root/upper" "$root/run/overlay"
    mount -o remount,bind,ro "$root/run/overlay"
    # None of the machine's services: a target of its own as the default, and the units that would
    # reach past the namespaces masked.
    units="$root/etc/systemd/system"
    rm -rf "$units"
    mkdir -p "$units"
    printf '[Unit]\nDescription=Test system\n' >"$units/csg-test.target"
    for unit in systemd-modules-load.service systemd-udevd.service systemd-udev-trigger.service \
                systemd-timesyncd.service systemd-pstore.service; do
      ln -s /dev/null "$units/$unit"
    done
    echo csg-test >"$root/etc/hostname"
    cd "$root"
    mkdir -p .old-root
    pivot_root . .old-root
    umount -l /.old-root
    rmdir /.old-root
    export container=csg-test
    # Without the capabilities that reach the machine's kernel as a whole.
    exec setpriv --bounding-set -sys_module,-sys_time,-sys_boot,-sys_rawio,-syslog,-wake_alarm,-mac_admin,-mac_override \
      /lib/systemd/systemd --unit=csg-test.target --log-target=console
    ;;
  enter)
    shift 2
    exec nsenter -t "$(init_pid)" -a "$@"
    ;;
  stop)
    [ -d "$dir" ] || exit 0
    if [ -s "$dir/init.pid" ]; then
      pid=$(init_pid)
      # Killing a process namespace's first process ends every process in it.
      kill -KILL "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
    if [ -s "$dir/cgroup.path" ]; then
      group=$(cat "$dir/cgroup.path")
      for _ in $(seq 1 100); do
        find "$group" -depth -type d -exec rmdir {} + 2>/dev/null || true
        [ -d "$group" ] || break
        sleep 0.05
      done
    fi
    rm -rf "$dir"
    ;;
  guard)
    cat >/dev/null || true
    exec "$0" stop "$dir"
    ;;
  *)
    echo "systemd_container: unknown command $cmd" >&2
    exit 2
    ;;
esac
